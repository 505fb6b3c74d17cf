#pragma once
#include <string>
#include <vector>

#include "voice/MicrophoneSource.h"

namespace engine {
class Clock;
}

namespace voice {

// A microphone that "hears" a known signal: a tone of a given pitch, or given
// samples played round and round. Recording follows the clock it is given
// (the virtual clock in the headless client and the tests), so what was
// captured after n seconds is exactly n seconds of the signal.
class SignalMicrophone : public MicrophoneSource {
  public:
    static constexpr int kMaxLoopSeconds = 10;

    SignalMicrophone(const engine::Clock& clock, double toneHz, float amplitude = 0.5f);
    SignalMicrophone(const engine::Clock& clock, std::vector<float> samples);

    // Changes what is heard from now on.
    void SetTone(double hz, float amplitude = 0.5f);
    void SetSamples(std::vector<float> samples);

    std::vector<std::string> Devices() override { return {"Signal"}; }
    bool Start(const std::string& device, bool loop, int lengthSeconds, int frequency) override;
    void End(const std::string& device) override;
    bool IsRecording(const std::string&) override { return recording_; }
    int64_t GetPosition(const std::string& device) override;
    bool GetData(int64_t offset, std::vector<float>& out) override;
    int64_t LoopLength(const std::string&) override;

  private:
    void CatchUp();
    float SampleAt(int64_t n) const;

    const engine::Clock& clock_;
    double hz_ = 0;
    float amplitude_ = 0;
    std::vector<float> samples_;  // when not empty, played instead of the tone
    bool recording_ = false;
    bool loop_ = true;
    int rate_ = 48000;
    double startTime_ = 0;
    int64_t written_ = 0;  // samples recorded since Start
    std::vector<float> buffer_;
};

}  // namespace voice
