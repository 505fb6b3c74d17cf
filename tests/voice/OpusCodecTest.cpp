#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Log.h"
#include "voice/Frequency.h"
#include "voice/OpusCodec.h"

namespace {

std::vector<voice::AudioFrame> Tone(double hz, int frames, float amplitude = 0.5f) {
    std::vector<voice::AudioFrame> out(static_cast<size_t>(frames));
    int64_t n = 0;
    for (auto& f : out) {
        for (float& s : f)
            s = float(amplitude * std::sin(2 * M_PI * hz * double(n++) / voice::kVoiceRate));
    }
    return out;
}

// The decoded frames from the fifth on (the codec takes a few to settle).
std::vector<float> Settled(const std::vector<voice::AudioFrame>& frames) {
    std::vector<float> out;
    for (size_t i = 5; i < frames.size(); ++i)
        out.insert(out.end(), frames[i].begin(), frames[i].end());
    return out;
}

}  // namespace

TEST(OpusCodec, ATonesPitchSurvivesTheRoundTrip) {
    for (double hz : {440.0, 1000.0}) {
        voice::VoiceEncoder enc;
        voice::VoiceDecoder dec;
        ASSERT_TRUE(enc.Ready() && dec.Ready());
        std::vector<voice::AudioFrame> decoded;
        size_t bytes = 0;
        for (const auto& f : Tone(hz, 30)) {
            auto packet = enc.Encode(f);
            ASSERT_FALSE(packet.empty());
            bytes += packet.size();
            decoded.push_back(dec.Decode(packet));
        }
        EXPECT_NEAR(voice::DominantFrequency(Settled(decoded), voice::kVoiceRate), hz, 5) << hz;
        // Roughly the bitrate asked for, not a multiple of it.
        EXPECT_LT(bytes * 8 / 30 * 50, size_t(2 * voice::VoiceEncoder::kDefaultBitrate)) << hz;
    }
}

TEST(OpusCodec, BadPacketsAreConcealedAndLoggedOnce) {
    engine::LogCapture log;
    voice::VoiceEncoder enc;
    voice::VoiceDecoder dec("speaker 7");
    const auto tone = Tone(440, 20);
    for (int i = 0; i < 10; ++i) dec.Decode(enc.Encode(tone[size_t(i)]));
    // Garbage, a packet claiming 120 ms of audio (more than a frame holds),
    // an oversized one, a truncated real one.
    auto real = enc.Encode(tone[10]);
    const std::vector<std::vector<uint8_t>> bad = {
        {0xff, 0xff, 0xff, 0xff, 0xff},
        {0xfb, 0x06},  // code 3, six 20 ms frames
        std::vector<uint8_t>(5000, 0x42),
        {real[0], 0x03},
    };
    for (const auto& b : bad) {
        const voice::AudioFrame f = dec.Decode(b);
        for (float s : f) ASSERT_TRUE(std::isfinite(s) && std::fabs(s) <= 1.0f);
    }
    EXPECT_GE(dec.BadPackets(), 3);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("speaker 7"), std::string::npos);
    // The stream goes on decoding after them.
    std::vector<voice::AudioFrame> after;
    for (int i = 11; i < 20; ++i) after.push_back(dec.Decode(enc.Encode(tone[size_t(i)])));
    EXPECT_NEAR(voice::DominantFrequency(Settled(after), voice::kVoiceRate), 440, 5);
}

TEST(OpusCodec, ALostFrameIsConcealedOrRebuiltFromTheNextPacket) {
    voice::VoiceEncoder enc;
    enc.SetExpectedLoss(10);
    voice::VoiceDecoder dec;
    const auto tone = Tone(440, 12);
    std::vector<std::vector<uint8_t>> packets;
    for (const auto& f : tone) packets.push_back(enc.Encode(f));
    for (int i = 0; i < 8; ++i) dec.Decode(packets[size_t(i)]);
    // Frame 8 lost, with frame 9 here: the copy it carries stands in.
    const voice::AudioFrame rebuilt = dec.Conceal(packets[9]);
    EXPECT_GT(voice::ToneStrength(rebuilt, voice::kVoiceRate, 440), 0.01);
    dec.Decode(packets[9]);
    // Nothing at all to go on: still a frame, extrapolated.
    const voice::AudioFrame guessed = dec.Conceal();
    for (float s : guessed) ASSERT_TRUE(std::isfinite(s));
    EXPECT_EQ(dec.BadPackets(), 0);
}
