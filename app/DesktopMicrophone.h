#pragma once
#include <SDL.h>

#include <mutex>
#include <string>
#include <vector>

#include "voice/MicrophoneSource.h"

// The desktop microphone through SDL audio capture: mono float samples
// written round a looping buffer by SDL's audio thread. Without a capture
// device nothing is recorded (the level reads 0) and one line is logged.
class DesktopMicrophone : public voice::MicrophoneSource {
  public:
    // The loop is kept to this many seconds whatever length is asked for:
    // the meter reads only the newest few milliseconds.
    static constexpr int kMaxLoopSeconds = 10;

    DesktopMicrophone() = default;
    ~DesktopMicrophone() override;
    DesktopMicrophone(const DesktopMicrophone&) = delete;
    DesktopMicrophone& operator=(const DesktopMicrophone&) = delete;

    std::vector<std::string> Devices() override;
    bool Start(const std::string& device, bool loop, int lengthSeconds, int frequency) override;
    void End(const std::string& device) override;
    bool IsRecording(const std::string& device) override;
    int64_t GetPosition(const std::string& device) override;
    bool GetData(int64_t offset, std::vector<float>& out) override;
    int64_t LoopLength(const std::string& device) override;

  private:
    static void Callback(void* self, Uint8* stream, int len);
    bool EnsureAudio();

    SDL_AudioDeviceID device_ = 0;
    std::mutex mutex_;
    std::vector<float> buffer_;
    int64_t position_ = 0;
    bool loop_ = true;
    bool warned_ = false;
    bool initedAudio_ = false;
};
