#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace voice {

// The platform's microphone as a looping recording: recording writes samples
// (-1 to 1) round a buffer, and the position says where the next one goes.
// An empty device name means the default (first) device.
class MicrophoneSource {
  public:
    virtual ~MicrophoneSource() = default;
    virtual std::vector<std::string> Devices() = 0;
    // False when nothing could be opened (no capture device): there is then
    // no recording and the position stays 0.
    virtual bool Start(const std::string& device, bool loop, int lengthSeconds, int frequency) = 0;
    virtual void End(const std::string& device) = 0;
    virtual bool IsRecording(const std::string& device) = 0;
    // Samples written since the buffer last wrapped round.
    virtual int64_t GetPosition(const std::string& device) = 0;
    // Copies out.size() samples starting at `offset` of the buffer (wrapping
    // round its end); false when nothing is being recorded.
    virtual bool GetData(int64_t offset, std::vector<float>& out) = 0;
    // Samples in the looping buffer, 0 when nothing is recorded: a reader that
    // follows the position needs it to tell how far a wrap went.
    virtual int64_t LoopLength(const std::string&) { return 0; }
};

// A microphone for tests: the samples are whatever the test puts there.
class FakeMicrophone : public MicrophoneSource {
  public:
    std::vector<std::string> devices{"Test microphone"};
    std::vector<float> samples;  // the recording buffer
    int64_t position = 0;
    bool recording = false;
    std::string startedDevice;
    int starts = 0;

    std::vector<std::string> Devices() override { return devices; }
    bool Start(const std::string& device, bool, int, int) override {
        if (devices.empty()) return false;
        recording = true;
        startedDevice = device;
        ++starts;
        return true;
    }
    void End(const std::string&) override { recording = false; }
    bool IsRecording(const std::string&) override { return recording; }
    int64_t GetPosition(const std::string&) override { return recording ? position : 0; }
    int64_t LoopLength(const std::string&) override {
        return recording ? static_cast<int64_t>(samples.size()) : 0;
    }
    bool GetData(int64_t offset, std::vector<float>& out) override {
        if (!recording || samples.empty()) return false;
        const auto n = static_cast<int64_t>(samples.size());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = samples[static_cast<size_t>(((offset + int64_t(i)) % n + n) % n)];
        return true;
    }
};

}  // namespace voice
