#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "voice/Frequency.h"
#include "voice/OpusCodec.h"
#include "voice/PlaybackRing.h"
#include "voice/SpeechMeter.h"
#include "voice/VoiceMixer.h"

namespace {

voice::AudioFrame ToneFrame(double hz, float amplitude, int64_t& n) {
    voice::AudioFrame f;
    for (float& s : f)
        s = float(amplitude * std::sin(2 * M_PI * hz * double(n++) / voice::kVoiceRate));
    return f;
}

// Mixer on a virtual clock with speakers each sending a tone, one packet a tick.
struct MixerFixture : ::testing::Test {
    engine::Clock clock;
    voice::VoiceMixer mixer{clock};
    struct Sender {
        voice::VoiceEncoder enc;
        uint64_t seq = 0;
        int64_t n = 0;
    };
    std::map<voice::SpeakerId, Sender> senders;
    std::vector<std::string> told;

    void SetUp() override {
        mixer.PropertyChanged.Subscribe([this](voice::SpeakerId id, const std::string& p) {
            if (p == "SpeechDetected")
                told.push_back(std::to_string(id) + (mixer.SpeechDetected(id) ? " on" : " off"));
        });
    }
    void Send(voice::SpeakerId id, double hz, float amplitude) {
        Sender& s = senders[id];
        mixer.Receive(id, {s.seq++, s.enc.Encode(ToneFrame(hz, amplitude, s.n)), false});
    }
    voice::AudioFrame Tick() {
        voice::AudioFrame f = mixer.Tick();
        clock.Advance(voice::kFrameSeconds);
        return f;
    }
};

using VoiceMixing = MixerFixture;
using SpeechDetection = MixerFixture;

}  // namespace

TEST_F(VoiceMixing, TenLoudSpeakersNeverPassFullScale) {
    float peak = 0;
    for (int t = 0; t < 40; ++t) {
        for (voice::SpeakerId id = 1; id <= 10; ++id) Send(id, 200.0 + 30 * id, 0.9f);
        for (float s : Tick()) peak = std::max(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.8f);  // loud, bent, not silenced
    EXPECT_LE(peak, 1.0f);
    for (float x : {-100.0f, -1.5f, 1.0f, 3.0f, 1e9f, NAN, INFINITY}) {
        const float y = voice::VoiceMixer::SoftClip(x);
        EXPECT_TRUE(std::isfinite(y) && std::fabs(y) <= 1.0f) << x;
    }
    EXPECT_EQ(voice::VoiceMixer::SoftClip(0.5f), 0.5f);  // quiet speech untouched
}

TEST_F(VoiceMixing, AMutedSpeakerIsNotHeardButStillShownSpeaking) {
    std::vector<float> heard;
    for (int t = 0; t < 30; ++t) {
        Send(1, 440, 0.5f);
        Send(2, 1000, 0.5f);
        if (t == 0) Tick();  // the speakers exist from their first packet
        if (t == 0) mixer.SetLocalMute(2, true);
        const auto f = Tick();
        if (t >= 10) heard.insert(heard.end(), f.begin(), f.end());
    }
    EXPECT_TRUE(mixer.LocalMute(2));
    EXPECT_TRUE(mixer.SpeechDetected(2));
    EXPECT_GT(voice::ToneStrength(heard, voice::kVoiceRate, 440), 0.01);
    EXPECT_LT(voice::ToneStrength(heard, voice::kVoiceRate, 1000), 1e-6);
    EXPECT_NEAR(voice::DominantFrequency(heard, voice::kVoiceRate), 440, 5);
    // Gain 0 is as silent; the other speaker's gain scales them.
    mixer.SetLocalMute(2, false);
    mixer.SetGain(2, 0);
    mixer.SetGain(1, 0.5f);
    heard.clear();
    for (int t = 0; t < 10; ++t) {
        Send(1, 440, 0.5f);
        Send(2, 1000, 0.5f);
        const auto f = Tick();
        heard.insert(heard.end(), f.begin(), f.end());
    }
    EXPECT_LT(voice::ToneStrength(heard, voice::kVoiceRate, 1000), 1e-6);
    EXPECT_NEAR(std::sqrt(voice::ToneStrength(heard, voice::kVoiceRate, 440)), 0.25, 0.08);
}

TEST_F(SpeechDetection, LightsOnATonesAndGoesDarkAfterItsHangTime) {
    for (int t = 0; t < 20; ++t) {
        Send(3, 440, 0.5f);
        Tick();
    }
    EXPECT_TRUE(mixer.SpeechDetected(3));
    EXPECT_GT(mixer.AudioEnergy(3), 0.7);
    EXPECT_EQ(told, std::vector<std::string>{"3 on"});
    // The speaker stops: the buffer conceals, then gives up; the light stays
    // on through the hang time, then goes off once.
    int darkAfter = -1;
    for (int t = 0; t < 60 && darkAfter < 0; ++t) {
        Tick();
        if (!mixer.SpeechDetected(3)) darkAfter = t;
    }
    EXPECT_GE(darkAfter, voice::SpeechMeter::kHangFrames);
    EXPECT_EQ(told, (std::vector<std::string>{"3 on", "3 off"}));
    for (int t = 0; t < 60; ++t) Tick();
    EXPECT_EQ(mixer.AudioEnergy(3), 0);
}

TEST(SpeechMeter, HysteresisKeepsTheLightSteady) {
    voice::SpeechMeter m;
    int64_t n = 0;
    const auto feed = [&](float amplitude, int frames) {
        int changes = 0;
        for (int i = 0; i < frames; ++i) changes += m.Feed(ToneFrame(300, amplitude, n)) ? 1 : 0;
        return changes;
    };
    // Amplitude for a level between the two thresholds: no change either way.
    const double midDb = voice::SpeechMeter::kFloorDb *
                         (1 - (voice::SpeechMeter::kOnLevel + voice::SpeechMeter::kOffLevel) / 2);
    const auto mid = float(std::pow(10.0, midDb / 20) * std::sqrt(2.0));
    EXPECT_EQ(feed(mid, 50), 0);
    EXPECT_FALSE(m.SpeechDetected());
    EXPECT_EQ(feed(0.5f, 1), 0);  // one loud frame is not speech yet
    EXPECT_EQ(feed(0.5f, 5), 1);
    EXPECT_TRUE(m.SpeechDetected());
    // Dipping to the middle level, or a pause shorter than the hang, keeps it lit.
    EXPECT_EQ(feed(mid, 50), 0);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(m.FeedSilence());
    EXPECT_EQ(feed(0.5f, 5), 0);
    EXPECT_TRUE(m.SpeechDetected());
    int changes = 0;
    for (int i = 0; i < 60; ++i) changes += m.FeedSilence() ? 1 : 0;
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(m.SpeechDetected());
    EXPECT_EQ(m.Energy(), 0);
}

TEST(PlaybackRing, HandsFramesOverAtTheCardsRate) {
    voice::PlaybackRing ring;
    std::vector<float> out(480);
    ring.Read(out, 48000);  // nothing written: silence
    for (float s : out) ASSERT_EQ(s, 0);
    int64_t n = 0;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ring.Write(ToneFrame(1000, 0.5f, n)));
    // 60 ms of 48 kHz audio read as 44.1 kHz keeps its pitch.
    std::vector<float> card(2646 - 50);
    ring.Read(card, 44100);
    EXPECT_NEAR(voice::DominantFrequency(card, 44100), 1000, 5);
    // Full: the newest frame is refused, nothing blocks.
    for (size_t i = 0; i < voice::PlaybackRing::kFrames; ++i) ring.Write(ToneFrame(1000, 0.5f, n));
    EXPECT_FALSE(ring.Write(ToneFrame(1000, 0.5f, n)));
    EXPECT_LE(ring.Waiting(), voice::PlaybackRing::kFrames);
    // The reader skips what is waiting beyond its keep.
    ring.Read(out, 48000);
    EXPECT_LE(ring.Waiting(), voice::PlaybackRing::kKeepFrames);
}

// Whatever bytes come in as voice, from however many speakers, the mix stays
// a finite signal within full scale and the mixer does not grow without end.
TEST_F(VoiceMixing, HostilePacketsGiveABoundedMix) {
    engine::LogCapture log;
    uint64_t x = 99;
    const auto next = [&] {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return x >> 33;
    };
    for (int t = 0; t < 200; ++t) {
        for (int k = 0; k < 8; ++k) {
            std::vector<uint8_t> bytes(next() % 400);
            for (auto& b : bytes) b = uint8_t(next());
            mixer.Receive(voice::SpeakerId(next() % 200),
                          {next() % 64, std::move(bytes), next() % 7 == 0});
        }
        for (float s : Tick()) ASSERT_TRUE(std::isfinite(s) && std::fabs(s) <= 1.0f);
    }
    EXPECT_LE(mixer.Speakers().size(), voice::VoiceMixer::kMaxSpeakers);
    // One line per speaker's stream at most, and one for the speakers cut off.
    EXPECT_LE(log.Lines().size(), voice::VoiceMixer::kMaxSpeakers + 1);
}
