#pragma once
#include <string>
#include <vector>

#include "voice/AudioFrame.h"
#include "voice/MicrophoneSource.h"

namespace voice {

// The microphone as 20 ms frames for the encoder: records at 48 kHz mono
// round a short loop and, each time it is asked, cuts what was recorded
// since into whole frames (the rest waits for the next call).
class MicCapture {
  public:
    static constexpr int kLoopSeconds = 2;

    explicit MicCapture(MicrophoneSource& mic) : mic_(mic) {}
    ~MicCapture() { Stop(); }
    MicCapture(const MicCapture&) = delete;
    MicCapture& operator=(const MicCapture&) = delete;

    // An empty device is the first one. False without a capture device.
    bool Start(const std::string& device = {});
    void Stop();
    bool Running() const { return running_; }
    // The frames recorded since the last call, oldest first. A caller that
    // fell more than half a loop behind gets only the newest quarter loop:
    // old speech is worth less than keeping up.
    std::vector<AudioFrame> Take();

  private:
    MicrophoneSource& mic_;
    std::string device_;
    bool running_ = false;
    int64_t last_ = 0;  // the position read up to
    std::vector<float> partial_;
};

}  // namespace voice
