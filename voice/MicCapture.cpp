/*
 * Turns a looping microphone recording into whole frames. Start opens the device and notes the
 * read position; each Take reads from there to the current position, cuts whole frames and keeps
 * the remainder in partial_ for the next call.
 */
#include "voice/MicCapture.h"

#include <algorithm>

namespace voice {

bool MicCapture::Start(const std::string& device) {
    Stop();
    device_ = device;
    if (device_.empty()) {
        auto devices = mic_.Devices();
        if (!devices.empty()) device_ = devices.front();
    }
    running_ = mic_.Start(device_, true, kLoopSeconds, kVoiceRate);
    last_ = running_ ? mic_.GetPosition(device_) : 0;
    partial_.clear();
    return running_;
}

void MicCapture::Stop() {
    if (!running_) return;
    running_ = false;
    mic_.End(device_);
}

std::vector<AudioFrame> MicCapture::Take() {
    std::vector<AudioFrame> frames;
    if (!running_) return frames;
    const int64_t loop = mic_.LoopLength(device_);
    if (loop <= 0) return frames;
    const int64_t pos = mic_.GetPosition(device_);
    // Adding the loop keeps the distance positive across a wrap: with loop 96000, last_ 95000 and
    // pos 1000, -94000 becomes 2000.
    int64_t fresh = ((pos - last_) % loop + loop) % loop;
    int64_t from = last_;
    if (fresh > loop / 2) {
        const int64_t keep = loop / 4;
        from = pos - keep;
        fresh = keep;
        // The kept remainder does not join on to the samples after the skip.
        partial_.clear();
    }
    last_ = pos;
    if (fresh == 0) return frames;
    std::vector<float> got(static_cast<size_t>(fresh));
    if (!mic_.GetData(from, got)) return frames;
    partial_.insert(partial_.end(), got.begin(), got.end());
    size_t at = 0;
    for (; at + kFrameSamples <= partial_.size(); at += kFrameSamples) {
        AudioFrame f;
        std::copy_n(partial_.begin() + static_cast<std::ptrdiff_t>(at), kFrameSamples, f.begin());
        frames.push_back(f);
    }
    partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(at));
    return frames;
}

}  // namespace voice
