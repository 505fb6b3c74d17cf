#pragma once
#include <string>
#include <vector>

namespace engine {

// Where sound goes: SDL_mixer in the window, a recorder in tests and in the
// headless driver. Clips are ids; the back end finds content/sounds/<id>.wav or
// makes a tone of its own.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts a clip on a voice of its own; returns a voice id (>= 0), or -1.
    virtual int Play(const std::string& clip, float volume, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
};

// Remembers what was played, in order.
class RecordingAudio : public AudioBackend {
  public:
    int Play(const std::string& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    // Clips started since the last call, oldest first; clears the record.
    std::vector<std::string> TakePlayed();
    const std::vector<std::string>& Played() const { return played_; }
    struct Voice {
        std::string clip;
        float volume;
        bool loop;
        bool playing;
    };
    const std::vector<Voice>& Voices() const { return voices_; }

  private:
    std::vector<std::string> played_;
    std::vector<Voice> voices_;
};

// A sound emitter, as screens hold them: one current clip (for music and loops)
// plus one-shots. A muted source plays nothing: muting stops the current clip,
// and unmuting starts a looping clip again if it was playing when muted (so
// switching music off and on again brings the music back).
class AudioSource {
  public:
    explicit AudioSource(AudioBackend& backend) : backend_(&backend) {}
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    std::string clip;
    bool loop = false;

    void Play();
    void Stop();
    bool IsPlaying() const { return voice_ >= 0; }
    void PlayOneShot(const std::string& oneShotClip, float volumeScale = 1.0f);

    bool Mute() const { return mute_; }
    void SetMute(bool m);
    float Volume() const { return volume_; }
    void SetVolume(float v);

  private:
    AudioBackend* backend_;
    int voice_ = -1;
    bool wanted_ = false;  // Play() was called and not Stop(): the clip should sound
    bool mute_ = false;
    float volume_ = 1.0f;
};

}  // namespace engine
