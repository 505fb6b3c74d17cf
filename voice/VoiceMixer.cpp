/*
 * Mixes all speakers into one frame per tick. Receive files packets into a jitter buffer per
 * speaker, and Tick pulls one frame from each, decodes or conceals it, meters it and adds it to
 * the sum. The sum is clipped once, written to the playback ring and returned, and the collected
 * property changes are raised last.
 */
#include "voice/VoiceMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace voice {

// The mixer ticks on the engine's fixed step, one frame a step.
static_assert(engine::kFixedStep == kFrameSeconds);

VoiceMixer::Speaker::Speaker(SpeakerId id) : decoder("speaker " + std::to_string(id)) {}

VoiceMixer::VoiceMixer(const engine::Clock& clock) : clock_(clock) {}

VoiceMixer::Speaker* VoiceMixer::Find(SpeakerId speaker) const {
    auto it = speakers_.find(speaker);
    return it == speakers_.end() ? nullptr : it->second.get();
}

void VoiceMixer::Receive(SpeakerId speaker, VoicePacket packet) {
    Speaker* s = Find(speaker);
    if (s == nullptr) {
        // The limit stops new speakers only; those already known keep receiving. Remove frees a
        // place, and a later packet from the same id starts a fresh entry.
        if (speakers_.size() >= kMaxSpeakers) {
            if (!warnedFull_)
                engine::Log("voice: more than {} speakers, the rest unheard", kMaxSpeakers);
            warnedFull_ = true;
            return;
        }
        s = speakers_.emplace(speaker, std::make_unique<Speaker>(speaker)).first->second.get();
    }
    s->buffer.Push(std::move(packet), clock_.Time());
}

void VoiceMixer::Remove(SpeakerId speaker) {
    speakers_.erase(speaker);
}

std::vector<SpeakerId> VoiceMixer::Speakers() const {
    std::vector<SpeakerId> out;
    for (const auto& [id, s] : speakers_) out.push_back(id);
    return out;
}

void VoiceMixer::SetLocalMute(SpeakerId speaker, bool mute) {
    // The flag lives in the speaker's entry, which the first packet creates, so for an unknown id
    // the call does nothing.
    if (Speaker* s = Find(speaker)) s->mute = mute;
}

bool VoiceMixer::LocalMute(SpeakerId speaker) const {
    const Speaker* s = Find(speaker);
    return s != nullptr && s->mute;
}

void VoiceMixer::SetGain(SpeakerId speaker, float gain) {
    if (Speaker* s = Find(speaker))
        s->gain = std::isfinite(gain) ? std::clamp(gain, 0.0f, 4.0f) : 1;
}

void VoiceMixer::SetVolume(float volume) {
    // Infinity and NaN both become 1 here, not the upper limit.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 4.0f) : 1;
}

bool VoiceMixer::SpeechDetected(SpeakerId speaker) const {
    const Speaker* s = Find(speaker);
    return s != nullptr && s->meter.SpeechDetected();
}

double VoiceMixer::AudioEnergy(SpeakerId speaker) const {
    const Speaker* s = Find(speaker);
    return s != nullptr ? s->meter.Energy() : 0;
}

// The pointer is valid until Remove drops the speaker; adding others does not move it, since each
// entry is allocated on its own.
const JitterBuffer* VoiceMixer::Buffer(SpeakerId speaker) const {
    const Speaker* s = Find(speaker);
    return s != nullptr ? &s->buffer : nullptr;
}

float VoiceMixer::SoftClip(float x) {
    constexpr float kKnee = 0.8f;
    if (!std::isfinite(x)) return 0;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    // The curve meets the straight part at the knee with the same slope, so there is no audible
    // corner: an input of 1.0 gives about 0.95, and louder ones approach 1.
    const float bent = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
    return std::copysign(std::min(bent, 1.0f), x);
}

bool VoiceMixer::Frame(Speaker& s, AudioFrame& out, double now) {
    JitterBuffer::Frame f = s.buffer.Pull(now);
    switch (f.kind) {
        case JitterBuffer::Kind::Silence:
            // `out` is left untouched, so the caller must not use it after false.
            return false;
        case JitterBuffer::Kind::Packet:
            out = s.decoder.Decode(f.opus);
            return true;
        case JitterBuffer::Kind::Lost:
            out = s.decoder.Conceal(f.opus);
            return true;
    }
    return false;
}

const AudioFrame& VoiceMixer::Tick() {
    const double now = clock_.Time();
    std::array<float, kFrameSamples> sum{};
    AudioFrame frame;
    // Told after the loop: a listener may remove a speaker.
    std::vector<std::pair<SpeakerId, const char*>> told;
    for (auto& [id, s] : speakers_) {
        const bool sound = Frame(*s, frame, now);
        // This runs inside the loop, so the callback must not remove the speaker: `s` is still
        // used below.
        if (sound && frameOut) frameOut(id, frame);
        // The meter hears the speaker whether or not the local player does:
        // a muted player's seat still shows who is talking.
        const bool changed = sound ? s->meter.Feed(frame) : s->meter.FeedSilence();
        if (sound && !s->mute && s->gain > 0) {
            const float g = s->gain * volume_;
            for (int i = 0; i < kFrameSamples; ++i) sum[size_t(i)] += frame[size_t(i)] * g;
        }
        if (changed) told.emplace_back(id, "SpeechDetected");
        const double e = s->meter.Energy();
        // The comparison is with the value last told, not last tick's, so slow drift adds up until
        // it is reported. Reaching exactly 0 is told however small the step.
        if (std::fabs(e - s->toldEnergy) >= kEnergyStep || (e == 0 && s->toldEnergy != 0)) {
            s->toldEnergy = e;
            told.emplace_back(id, "AudioEnergy");
        }
    }
    for (int i = 0; i < kFrameSamples; ++i) mix_[size_t(i)] = SoftClip(sum[size_t(i)]);
    // A full ring drops the frame, but the mix is still returned to the caller.
    playback_.Write(mix_);
    // Ids are kept instead of pointers, so an entry removed by an earlier listener is not touched
    // here.
    for (const auto& [id, property] : told) PropertyChanged.Raise(id, property);
    return mix_;
}

}  // namespace voice
