#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "voice/AudioFrame.h"
#include "voice/JitterBuffer.h"
#include "voice/OpusCodec.h"
#include "voice/PlaybackRing.h"
#include "voice/SpeechMeter.h"
#include "voice/VoiceEvent.h"

namespace engine {
class Clock;
}

namespace voice {

// Everybody the local player hears, as one stream: each speaker's packets go
// through their own jitter buffer and decoder, and every 20 ms tick (the
// engine's fixed step, on the main thread) their frames are summed, kept
// under full scale and handed to the playback ring for the audio thread.
// Each speaker also has a meter, whose speech flag and energy are what the
// seats show.
class VoiceMixer {
  public:
    // Speakers beyond this many are not heard: a channel never holds more,
    // and a server naming endless ids must not grow the mixer without end.
    static constexpr size_t kMaxSpeakers = 64;
    // The energy is told again once it moved this much.
    static constexpr double kEnergyStep = 0.05;

    explicit VoiceMixer(const engine::Clock& clock);
    VoiceMixer(const VoiceMixer&) = delete;
    VoiceMixer& operator=(const VoiceMixer&) = delete;

    // A packet from the network for `speaker`.
    void Receive(SpeakerId speaker, VoicePacket packet);
    // The speaker left: their buffer, decoder and meter go.
    void Remove(SpeakerId speaker);
    std::vector<SpeakerId> Speakers() const;

    // Local mute and gain (1 unchanged, 0 to 4): for the local player only.
    void SetLocalMute(SpeakerId speaker, bool mute);
    bool LocalMute(SpeakerId speaker) const;
    void SetGain(SpeakerId speaker, float gain);
    // Everybody at once (the output volume), 0 to 4.
    void SetVolume(float volume);

    bool SpeechDetected(SpeakerId speaker) const;
    double AudioEnergy(SpeakerId speaker) const;  // 0 to 1

    // One tick: returns the mixed frame, which also went to playback().
    const AudioFrame& Tick();
    PlaybackRing& playback() { return playback_; }
    const JitterBuffer* Buffer(SpeakerId speaker) const;

    // (speaker, "SpeechDetected" or "AudioEnergy"), raised from Tick.
    Event<SpeakerId, const std::string&> PropertyChanged;
    // Each speaker's decoded frame of a tick (before local mute and gain),
    // for whoever checks what was heard; unset in play.
    std::function<void(SpeakerId, const AudioFrame&)> frameOut;

    // Keeps a mixed sample within -1 to 1: untouched up to the knee, then
    // bent smoothly toward full scale, never past it.
    static float SoftClip(float x);

  private:
    struct Speaker {
        explicit Speaker(SpeakerId id);
        JitterBuffer buffer;
        VoiceDecoder decoder;
        SpeechMeter meter;
        double toldEnergy = 0;
        bool mute = false;
        float gain = 1;
    };
    Speaker* Find(SpeakerId speaker) const;
    // This tick's frame of one speaker into `out`; false for silence.
    bool Frame(Speaker& s, AudioFrame& out, double now);

    const engine::Clock& clock_;
    std::map<SpeakerId, std::unique_ptr<Speaker>> speakers_;
    float volume_ = 1;
    bool warnedFull_ = false;
    AudioFrame mix_{};
    PlaybackRing playback_;
};

}  // namespace voice
