/*
 * Plays sound clips on SDL_mixer channels and mixes the voice chat over them. Play gets a clip's
 * chunk from a cache, starts it on a free channel and returns a voice number, which Stop and
 * SetVolume map back to the channel. Channels are reused, so channelOwner_ records which voice had
 * each one last, and an old number cannot touch a newer sound. The voice chat takes another path:
 * MixVoice runs on the audio thread after the channels are mixed, and adds samples from the ring
 * to the output.
 */
#include "app/DesktopAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Log.h"

namespace app {
namespace {
constexpr int kRate = 44100;
constexpr int kChannels = 32;
}  // namespace

DesktopAudio::DesktopAudio(std::filesystem::path contentDir) : resources_(std::move(contentDir)) {
    // The subsystem is started only if nobody else has done so, and initedSubsystem_ remembers
    // that the destructor must then shut it down, even when opening the mixer fails.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            engine::Log("no audio device ({}): sound is off", SDL_GetError());
            return;
        }
        initedSubsystem_ = true;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        engine::Log("no audio device ({}): sound is off", Mix_GetError());
        return;
    }
    open_ = true;
    // The device may differ from what was asked for, so tones and voice use the values read back
    // here.
    Mix_QuerySpec(&rate_, &format_, &outChannels_);
    Mix_AllocateChannels(kChannels);
    // Voice numbers start at 0, so -1 marks a channel no voice has had yet.
    channelOwner_.assign(kChannels, -1);
}

DesktopAudio::~DesktopAudio() {
    if (open_) {
        // The hook goes first, then the channels, then their chunks. The samples of generated
        // tones live until sounds_ is destroyed, after this body.
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        for (auto& [clip, s] : sounds_) {
            if (s->chunk) Mix_FreeChunk(s->chunk);
        }
        Mix_CloseAudio();
    }
    if (initedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DesktopAudio::SetVoicePlayback(voice::PlaybackRing* ring) {
    if (!open_) return;
    if (ring == nullptr) {
        // Returns once the audio thread is out of the hook.
        Mix_SetPostMix(nullptr, nullptr);
        voiceRing_ = nullptr;
        return;
    }
    if (format_ != AUDIO_S16SYS) {
        engine::Log("voice playback: the sound device's format is not 16-bit, voice is off");
        return;
    }
    // Takes off an earlier hook before the scratch buffer changes, since the audio thread may be
    // using it. The ring is stored before the hook goes back on.
    Mix_SetPostMix(nullptr, nullptr);
    // Sized here so that the audio thread never allocates.
    voiceScratch_.assign(8192, 0.0f);
    voiceRing_ = ring;
    Mix_SetPostMix(&DesktopAudio::MixVoice, this);
}

void DesktopAudio::MixVoice(void* self, Uint8* stream, int len) {
    auto* audio = static_cast<DesktopAudio*>(self);
    voice::PlaybackRing* ring = audio->voiceRing_.load();
    const auto chans = static_cast<size_t>(std::max(audio->outChannels_, 1));
    if (ring == nullptr || len <= 0) return;
    // A frame is one sample for each output channel: 4096 bytes in stereo make 4096 / (2 * 2) =
    // 1024 frames. The count is then capped at the scratch size.
    size_t frames = static_cast<size_t>(len) / (sizeof(int16_t) * chans);
    frames = std::min(frames, audio->voiceScratch_.size());
    std::span<float> mono(audio->voiceScratch_.data(), frames);
    ring->Read(mono, audio->rate_);
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int>(std::lround(mono[i] * 32767.0f));
        for (size_t c = 0; c < chans; ++c) {
            int16_t s;
            Uint8* at = stream + (i * chans + c) * sizeof(int16_t);
            std::memcpy(&s, at, sizeof(s));
            // Adds in int and clamps, so loud sums flatten instead of wrapping: 30000 + 10000
            // becomes 32767.
            s = static_cast<int16_t>(std::clamp(int(s) + v, -32768, 32767));
            std::memcpy(at, &s, sizeof(s));
        }
    }
}

float DesktopAudio::TonePitch(const std::string& clip) {
    uint32_t h = 2166136261u;
    // Hashes the bytes with wrapping unsigned arithmetic, so a clip id gives the same pitch on
    // every run.
    for (char c : clip) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    // Two octaves in semitone steps, so different clips sound different.
    int semis = static_cast<int>(h % 25);
    // Twelve steps double the pitch: 0 gives 220 Hz, 12 gives 440 and 24 gives 880.
    return 220.0f * std::pow(2.0f, semis / 12.0f);
}

Mix_Chunk* DesktopAudio::Chunk(const std::string& clip) {
    auto it = sounds_.find(clip);
    // Whatever was made the first time is kept, so a missing or broken file is neither tried nor
    // logged again.
    if (it != sounds_.end()) return it->second->chunk;
    auto s = std::make_unique<Sound>();
    if (auto file = resources_.SoundFile(clip)) {
        s->chunk = Mix_LoadWAV(file->string().c_str());
        if (!s->chunk)
            engine::Log("sound {}: {} unreadable ({}), playing a tone", clip, file->string(),
                        Mix_GetError());
    }
    if (!s->chunk) {
        // 0.15 s with a quick fade in and out, in the mixer's stereo format.
        const float pitch = TonePitch(clip);
        // At 44100 Hz this is 6615 frames. The envelope rises over the first 400 and falls over
        // the last 2000; without it the tone would click at both ends.
        const int frames = rate_ * 15 / 100;
        const size_t chans = static_cast<size_t>(std::max(outChannels_, 1));
        s->samples.resize(static_cast<size_t>(frames) * chans);
        for (int i = 0; i < frames; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(rate_);
            float env = std::min(
                {1.0f, static_cast<float>(i) / 400.0f, static_cast<float>(frames - i) / 2000.0f});
            auto v = static_cast<int16_t>(std::sin(2 * static_cast<float>(M_PI) * pitch * t) * env *
                                          6000);
            for (size_t c = 0; c < chans; ++c) s->samples[static_cast<size_t>(i) * chans + c] = v;
        }
        // The chunk points into samples without copying them, so the vector must not be resized
        // while the chunk exists. Moving the unique_ptr below leaves the Sound where it is.
        s->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(s->samples.data()),
                                     static_cast<Uint32>(s->samples.size() * sizeof(int16_t)));
    }
    Mix_Chunk* c = s->chunk;
    sounds_[clip] = std::move(s);
    return c;
}

int DesktopAudio::Play(const std::string& clip, float volume, bool loop) {
    if (!open_ || clip.empty()) return -1;
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return -1;
    // Takes any free channel; when all are busy the sound is not played and the caller gets -1.
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return -1;
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    int voice = nextVoice_++;
    if (nextVoice_ < 0) nextVoice_ = 0;
    channelOwner_[static_cast<size_t>(ch)] = voice;
    voices_[voice] = {ch, chunk};
    // Forget voices whose channel has since gone to another sound.
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (channelOwner_[static_cast<size_t>(it->second.channel)] != it->first) {
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    return voice;
}

void DesktopAudio::Stop(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    int ch = it->second.channel;
    // The channel may have finished and been reused by a later sound.
    if (channelOwner_[static_cast<size_t>(ch)] == voice && Mix_Playing(ch) &&
        Mix_GetChunk(ch) == it->second.chunk) {
        Mix_HaltChannel(ch);
    }
    voices_.erase(it);
}

void DesktopAudio::SetVolume(int voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    int ch = it->second.channel;
    // A voice that has ended but whose channel was not reused still passes; this does no harm, as
    // Play sets the volume for the next sound.
    if (channelOwner_[static_cast<size_t>(ch)] == voice) {
        Mix_Volume(ch,
                   static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    }
}

}  // namespace app
