/*
 * Wraps libopus for one speech stream in each direction, with a null codec pointer standing for a
 * failed creation. Encoding turns one frame into one packet. Decoding checks a packet's size and
 * duration before the codec sees it, and whatever cannot be used falls back to Run with null data,
 * which asks Opus to conceal a frame. Each object logs only its first failure, through warned_.
 */
#include "voice/OpusCodec.h"

#include <opus.h>

#include <algorithm>

#include "engine/Log.h"

namespace voice {

VoiceEncoder::VoiceEncoder(int bitrate) {
    int err = OPUS_OK;
    enc_ = opus_encoder_create(kVoiceRate, 1, OPUS_APPLICATION_VOIP, &err);
    if (err != OPUS_OK || enc_ == nullptr) {
        enc_ = nullptr;
        Fail("cannot make an encoder", err);
        return;
    }
    opus_encoder_ctl(enc_, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    // The game runs beside the codec: a middling complexity leaves the frame
    // time to the game and still sounds clean at speech bitrates.
    opus_encoder_ctl(enc_, OPUS_SET_COMPLEXITY(5));
    SetBitrate(bitrate);
}

VoiceEncoder::~VoiceEncoder() {
    if (enc_ != nullptr) opus_encoder_destroy(enc_);
}

void VoiceEncoder::Fail(const char* what, int code) {
    if (warned_) return;
    warned_ = true;
    engine::Log("voice encoder: {} ({})", what, opus_strerror(code));
}

void VoiceEncoder::SetBitrate(int bitrate) {
    // The clamped value is stored even when there is no encoder, so Bitrate() reports it either
    // way: 500000 becomes 128000.
    bitrate_ = std::clamp(bitrate, 6000, 128000);
    if (enc_ == nullptr) return;
    const int err = opus_encoder_ctl(enc_, OPUS_SET_BITRATE(bitrate_));
    if (err != OPUS_OK) Fail("bitrate refused", err);
}

void VoiceEncoder::SetExpectedLoss(int percent) {
    if (enc_ == nullptr) return;
    const int loss = std::clamp(percent, 0, 100);
    opus_encoder_ctl(enc_, OPUS_SET_PACKET_LOSS_PERC(loss));
    // Opus adds recovery data only when FEC is on and the expected loss is above zero, so the two
    // settings move together.
    opus_encoder_ctl(enc_, OPUS_SET_INBAND_FEC(loss > 0 ? 1 : 0));
}

std::vector<uint8_t> VoiceEncoder::Encode(const AudioFrame& frame) {
    if (enc_ == nullptr) return {};
    std::vector<uint8_t> out(kMaxPacketBytes);
    const int n = opus_encode_float(enc_, frame.data(), kFrameSamples, out.data(),
                                    static_cast<opus_int32>(out.size()));
    if (n < 0) {
        Fail("a frame did not encode", n);
        return {};
    }
    // The buffer starts at the largest packet size, and only the n bytes Opus wrote are kept.
    out.resize(static_cast<size_t>(n));
    return out;
}

VoiceDecoder::VoiceDecoder(std::string name) : name_(std::move(name)) {
    int err = OPUS_OK;
    dec_ = opus_decoder_create(kVoiceRate, 1, &err);
    if (err != OPUS_OK || dec_ == nullptr) {
        dec_ = nullptr;
        Warn(err);
    }
}

VoiceDecoder::~VoiceDecoder() {
    if (dec_ != nullptr) opus_decoder_destroy(dec_);
}

void VoiceDecoder::Warn(int code) {
    if (warned_) return;
    warned_ = true;
    engine::Log("voice from {}: undecodable audio concealed ({})", name_, opus_strerror(code));
}

void VoiceDecoder::Reset() {
    // The bad-packet count and the spent log line survive a reset.
    if (dec_ != nullptr) opus_decoder_ctl(dec_, OPUS_RESET_STATE);
}

AudioFrame VoiceDecoder::Run(const uint8_t* data, int size, bool fec) {
    AudioFrame frame{};
    if (dec_ == nullptr) return frame;
    const int n = opus_decode_float(dec_, data, size, frame.data(), kFrameSamples, fec ? 1 : 0);
    if (n >= 0) {
        // A packet shorter than a frame leaves the rest silent (already zero).
        return frame;
    }
    // Only a real packet counts as bad and gets a second try. The retry passes null, so a failure
    // there ends in silence and the recursion goes one level deep at most.
    if (data != nullptr) {
        ++bad_;
        Warn(n);
        // What the packet should have said is guessed from the stream so far.
        return Run(nullptr, 0, false);
    }
    Warn(n);
    return AudioFrame{};
}

AudioFrame VoiceDecoder::Decode(std::span<const uint8_t> packet) {
    if (packet.empty() || packet.size() > static_cast<size_t>(VoiceEncoder::kMaxPacketBytes * 3)) {
        // An empty packet is concealed without counting as bad; one above 3825 bytes counts.
        if (!packet.empty()) {
            ++bad_;
            Warn(OPUS_INVALID_PACKET);
        }
        return Run(nullptr, 0, false);
    }
    // A packet that holds more than one frame's worth of audio cannot be ours:
    // it would overrun the frame, so it is concealed like any bad packet.
    const int samples = opus_packet_get_nb_samples(
        packet.data(), static_cast<opus_int32>(packet.size()), kVoiceRate);
    // A 40 ms packet reports 1920 samples at 48 kHz against a frame's 960, so it is concealed
    // here.
    if (samples < 0 || samples > kFrameSamples) {
        ++bad_;
        Warn(samples < 0 ? samples : OPUS_BUFFER_TOO_SMALL);
        return Run(nullptr, 0, false);
    }
    return Run(packet.data(), static_cast<int>(packet.size()), false);
}

AudioFrame VoiceDecoder::Conceal(std::span<const uint8_t> next) {
    if (dec_ != nullptr && !next.empty() &&
        next.size() <= static_cast<size_t>(VoiceEncoder::kMaxPacketBytes * 3)) {
        const int samples = opus_packet_get_nb_samples(
            next.data(), static_cast<opus_int32>(next.size()), kVoiceRate);
        if (samples == kFrameSamples) {
            AudioFrame frame{};
            // The recovery decode yields the frame before `next`, not `next` itself, so that
            // packet still has to go through Decode afterwards. A failure here is not counted as
            // bad.
            const int n = opus_decode_float(dec_, next.data(), static_cast<opus_int32>(next.size()),
                                            frame.data(), kFrameSamples, 1);
            if (n >= 0) return frame;
        }
    }
    return Run(nullptr, 0, false);
}

}  // namespace voice
