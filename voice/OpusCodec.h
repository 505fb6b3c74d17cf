#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "voice/AudioFrame.h"

struct OpusEncoder;
struct OpusDecoder;

namespace voice {

// The microphone's frames to Opus packets: 48 kHz mono, 20 ms, tuned for
// speech. A frame that cannot be encoded gives an empty packet (nothing is
// sent for it) and one log line for the life of the encoder.
class VoiceEncoder {
  public:
    static constexpr int kDefaultBitrate = 24000;
    // The largest packet a 20 ms frame can become; a packet is cut to its size.
    static constexpr int kMaxPacketBytes = 1275;

    explicit VoiceEncoder(int bitrate = kDefaultBitrate);
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;

    bool Ready() const { return enc_ != nullptr; }
    // Bits per second, kept within 6 to 128 kbit/s.
    void SetBitrate(int bitrate);
    int Bitrate() const { return bitrate_; }
    // The loss the network is expected to have, 0 to 100 percent. Above 0 the
    // encoder carries a coarse copy of each frame in the next packet, which
    // the receiver uses when the frame itself is lost.
    void SetExpectedLoss(int percent);
    std::vector<uint8_t> Encode(const AudioFrame& frame);

  private:
    void Fail(const char* what, int code);

    OpusEncoder* enc_ = nullptr;
    int bitrate_ = kDefaultBitrate;
    bool warned_ = false;
};

// One speaker's Opus stream back to frames. Every call gives a whole frame:
// a packet that does not decode, and a frame that never came, are concealed
// (the codec extrapolates from what it heard), so a bad packet costs one
// frame of sound and one log line for the stream, never more.
class VoiceDecoder {
  public:
    // `name` says whose stream this is in the log line.
    explicit VoiceDecoder(std::string name = "voice");
    ~VoiceDecoder();
    VoiceDecoder(const VoiceDecoder&) = delete;
    VoiceDecoder& operator=(const VoiceDecoder&) = delete;

    bool Ready() const { return dec_ != nullptr; }
    AudioFrame Decode(std::span<const uint8_t> packet);
    // A frame that did not arrive. With `next` (the packet after it) the lost
    // frame is rebuilt from the copy that packet carries, when it has one.
    AudioFrame Conceal(std::span<const uint8_t> next = {});
    // Forgets what the stream heard (a new talk spurt starts clean).
    void Reset();
    // Packets that did not decode since the decoder was made.
    int BadPackets() const { return bad_; }

  private:
    AudioFrame Run(const uint8_t* data, int size, bool fec);
    void Warn(int code);

    OpusDecoder* dec_ = nullptr;
    std::string name_;
    int bad_ = 0;
    bool warned_ = false;
};

}  // namespace voice
