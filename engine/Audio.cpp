/*
 * Keeps a log of voices for playback without sound, and drives one current clip per emitter
 * through a back end. Recorded voice ids are indexes into a list that only grows, so they stay
 * valid after a stop. The emitter holds the request (wanted_) apart from the sounding voice
 * (voice_), so muting can drop the voice and still remember the request.
 */
#include "engine/Audio.h"

#include <algorithm>
#include <cmath>

namespace engine {

int RecordingAudio::Play(const std::string& clip, float volume, bool loop) {
    played_.push_back(clip);
    voices_.push_back({clip, volume, loop, true});
    return int(voices_.size() - 1);
}

void RecordingAudio::Stop(int voice) {
    if (voice >= 0 && size_t(voice) < voices_.size()) voices_[size_t(voice)].playing = false;
}

void RecordingAudio::SetVolume(int voice, float volume) {
    if (voice >= 0 && size_t(voice) < voices_.size()) voices_[size_t(voice)].volume = volume;
}

std::vector<std::string> RecordingAudio::TakePlayed() {
    std::vector<std::string> out;
    out.swap(played_);
    return out;
}

// The back end must outlive a source that is still playing.
AudioSource::~AudioSource() {
    Stop();
}

void AudioSource::Play() {
    if (voice_ >= 0) {
        backend_->Stop(voice_);
        voice_ = -1;
    }
    // Set even while muted, so a loop requested then starts on unmute; a non-looping clip stays
    // silent.
    wanted_ = !clip.empty();
    if (!wanted_ || mute_) return;
    voice_ = backend_->Play(clip, volume_, loop);
}

void AudioSource::Stop() {
    wanted_ = false;
    if (voice_ >= 0) backend_->Stop(voice_);
    voice_ = -1;
}

void AudioSource::PlayOneShot(const std::string& oneShotClip, float volumeScale) {
    if (mute_ || oneShotClip.empty()) return;
    // The voice id is not kept, so later Stop, SetMute and SetVolume calls do not reach a
    // one-shot.
    backend_->Play(oneShotClip, volume_ * std::max(0.0f, volumeScale), false);
}

void AudioSource::SetMute(bool m) {
    if (m == mute_) return;
    mute_ = m;
    if (mute_) {
        if (voice_ >= 0) backend_->Stop(voice_);
        voice_ = -1;
    } else if (wanted_ && loop && !clip.empty()) {
        voice_ = backend_->Play(clip, volume_, loop);
    }
}

void AudioSource::SetVolume(float v) {
    // NaN would pass through clamp; infinity also becomes silence, not full volume.
    if (!std::isfinite(v)) v = 0;
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (voice_ >= 0) backend_->SetVolume(voice_, volume_);
}

}  // namespace engine
