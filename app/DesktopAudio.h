#pragma once
#include <SDL_mixer.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Resources.h"
#include "voice/PlaybackRing.h"

namespace app {

// Sound through SDL_mixer: content/sounds/<clip>.wav, or, for a clip without a
// file (or with a broken one), a short tone whose pitch comes from the clip id.
// Without an audio device it stays silent after one log line; the game runs
// the same either way.
class DesktopAudio : public engine::AudioBackend {
  public:
    explicit DesktopAudio(std::filesystem::path contentDir);
    ~DesktopAudio() override;
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    int Play(const std::string& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool Silent() const { return !open_; }

    // The pitch of the generated tone of a clip, in Hz (220..880).
    static float TonePitch(const std::string& clip);

    // The voice chat's speakers, played over every other sound from `ring`
    // (read on the audio thread); nullptr takes them off again.
    void SetVoicePlayback(voice::PlaybackRing* ring);

  private:
    Mix_Chunk* Chunk(const std::string& clip);
    static void MixVoice(void* self, Uint8* stream, int len);

    engine::Resources resources_;
    bool open_ = false;
    bool initedSubsystem_ = false;
    int rate_ = 44100;
    int outChannels_ = 2;
    Uint16 format_ = 0;
    std::atomic<voice::PlaybackRing*> voiceRing_{nullptr};
    std::vector<float> voiceScratch_;  // the audio thread's alone
    struct Sound {
        Mix_Chunk* chunk = nullptr;
        std::vector<int16_t> samples;  // owns the data of a generated tone
    };
    std::map<std::string, std::unique_ptr<Sound>> sounds_;
    struct VoiceRec {
        int channel;
        Mix_Chunk* chunk;
    };
    std::map<int, VoiceRec> voices_;
    std::vector<int> channelOwner_;
    int nextVoice_ = 0;
};

}  // namespace app
