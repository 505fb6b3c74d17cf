#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Clock.h"
#include "voice/Frequency.h"
#include "voice/MicCapture.h"
#include "voice/SignalMicrophone.h"
#include "voice/VoiceMixer.h"
#include "voice/VoiceTransmitter.h"

namespace {

std::vector<float> Join(const std::vector<voice::AudioFrame>& frames) {
    std::vector<float> out;
    for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}

}  // namespace

TEST(MicCapture, CutsTheRecordingIntoWholeFramesAcrossTheLoopsEnd) {
    engine::Clock clock;
    voice::SignalMicrophone mic(clock, 440);
    voice::MicCapture capture(mic);
    ASSERT_TRUE(capture.Start());
    std::vector<voice::AudioFrame> got;
    // Odd steps, several laps of the two-second loop.
    for (int i = 0; i < 400; ++i) {
        clock.Advance(0.0173);
        for (auto& f : capture.Take()) got.push_back(f);
    }
    EXPECT_EQ(got.size(), size_t(400 * 0.0173 / voice::kFrameSeconds));
    // Sample for sample the tone, with no seam at a wrap.
    std::vector<float> all = Join(got);
    for (size_t i = 0; i < all.size(); i += 997)
        ASSERT_NEAR(all[i], 0.5 * std::sin(2 * M_PI * 440 * double(i) / voice::kVoiceRate), 1e-4)
            << i;
    // Behind by more than half the loop: only the newest quarter comes.
    clock.Advance(1.5);
    EXPECT_EQ(capture.Take().size(), size_t(voice::kVoiceRate / 2 / voice::kFrameSamples));
    capture.Stop();
    EXPECT_TRUE(capture.Take().empty());
}

TEST(MicCapture, NoDeviceGivesNothing) {
    voice::FakeMicrophone none;
    none.devices.clear();
    voice::MicCapture capture(none);
    EXPECT_FALSE(capture.Start());
    EXPECT_TRUE(capture.Take().empty());
}

TEST(VoiceTransmitter, NumbersEveryFrameAndMarksTheEndOfASpurt) {
    engine::Clock clock;
    voice::SignalMicrophone mic(clock, 1000);
    voice::VoiceTransmitter tx(mic);
    ASSERT_TRUE(tx.Start());
    clock.Advance(0.1);
    const auto first = tx.Poll(false);  // muted: nothing goes out
    EXPECT_TRUE(first.empty());
    clock.Advance(0.1);
    const auto talk = tx.Poll(true);
    ASSERT_EQ(talk.size(), 5u);
    EXPECT_EQ(talk.front().sequence, 5u);  // the muted frames kept their numbers
    for (const auto& p : talk) EXPECT_FALSE(p.lastInSpurt);
    clock.Advance(0.1);
    const auto stop = tx.Poll(false);
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].sequence, 10u);
    EXPECT_TRUE(stop[0].lastInSpurt);
}

// A tone from one player's microphone to the other's speaker: capture,
// encode, a network that reorders and loses a little, the jitter buffer, the
// decoder and the mixer, all on the clock.
TEST(VoicePipeline, AToneComesOutAtItsPitch) {
    for (double hz : {440.0, 1000.0}) {
        engine::Clock clock;
        voice::SignalMicrophone mic(clock, hz);
        voice::VoiceTransmitter tx(mic);
        voice::VoiceMixer mixer(clock);
        ASSERT_TRUE(tx.Start());
        std::vector<voice::VoicePacket> held;
        std::vector<float> heard;
        for (int t = 0; t < 100; ++t) {
            clock.Advance(voice::kFrameSeconds);
            for (auto& p : tx.Poll(true)) {
                if (p.sequence % 17 == 3) continue;  // lost
                if (p.sequence % 5 == 1) {
                    held.push_back(std::move(p));  // overtaken by the next one
                    continue;
                }
                mixer.Receive(42, std::move(p));
                for (auto& h : held) mixer.Receive(42, std::move(h));
                held.clear();
            }
            const auto& f = mixer.Tick();
            if (t >= 20) heard.insert(heard.end(), f.begin(), f.end());
        }
        EXPECT_NEAR(voice::DominantFrequency(heard, voice::kVoiceRate), hz, 5) << hz;
        EXPECT_TRUE(mixer.SpeechDetected(42));
        EXPECT_GT(mixer.Buffer(42)->stats().concealed, 0);
    }
}
