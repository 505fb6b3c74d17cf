/*
 * Simulates a recording device by computing samples from elapsed clock time. No thread fills the
 * buffer: CatchUp writes whatever has come due, and the position, data and signal-changing calls
 * run it first. Sample numbers count from Start, and the buffer holds them modulo its length.
 */
#include "voice/SignalMicrophone.h"

#include <algorithm>
#include <cmath>

#include "engine/Clock.h"

namespace voice {

SignalMicrophone::SignalMicrophone(const engine::Clock& clock, double toneHz, float amplitude)
    : clock_(clock), hz_(toneHz), amplitude_(amplitude) {}

SignalMicrophone::SignalMicrophone(const engine::Clock& clock, std::vector<float> samples)
    : clock_(clock), samples_(std::move(samples)) {}

void SignalMicrophone::SetTone(double hz, float amplitude) {
    // Samples already due must be written with the old signal before it is replaced, or the change
    // would reach back in time.
    CatchUp();
    hz_ = hz;
    amplitude_ = amplitude;
    samples_.clear();
}

void SignalMicrophone::SetSamples(std::vector<float> samples) {
    CatchUp();
    samples_ = std::move(samples);
}

bool SignalMicrophone::Start(const std::string&, bool loop, int lengthSeconds, int frequency) {
    rate_ = std::clamp(frequency, 8000, 192000);
    const int seconds = std::clamp(lengthSeconds, 1, kMaxLoopSeconds);
    buffer_.assign(static_cast<size_t>(seconds) * static_cast<size_t>(rate_), 0.0f);
    loop_ = loop;
    startTime_ = clock_.Time();
    written_ = 0;
    recording_ = true;
    return true;
}

void SignalMicrophone::End(const std::string&) {
    recording_ = false;
}

float SignalMicrophone::SampleAt(int64_t n) const {
    // Given samples are played at the recording rate without resampling; with 100 of them, sample
    // 250 reads index 50.
    if (!samples_.empty()) return samples_[static_cast<size_t>(n % int64_t(samples_.size()))];
    const double t = double(n) / rate_;
    return static_cast<float>(amplitude_ * std::sin(2 * M_PI * hz_ * t));
}

void SignalMicrophone::CatchUp() {
    if (!recording_ || buffer_.empty()) return;
    const auto size = static_cast<int64_t>(buffer_.size());
    // The small addition keeps a product that rounds just below a whole number from losing a
    // sample.
    auto due = static_cast<int64_t>(std::floor((clock_.Time() - startTime_) * rate_ + 1e-6));
    if (!loop_) due = std::min(due, size);
    // A long jump of the clock rewrites the loop once, not once per lap.
    if (due - written_ > size) written_ = due - size;
    for (; written_ < due; ++written_)
        buffer_[static_cast<size_t>(written_ % size)] = SampleAt(written_);
}

int64_t SignalMicrophone::GetPosition(const std::string&) {
    if (!recording_) return 0;
    CatchUp();
    const auto size = static_cast<int64_t>(buffer_.size());
    // A recording that does not loop stops at its end, full.
    if (!loop_ && written_ >= size) return size;
    return written_ % size;
}

bool SignalMicrophone::GetData(int64_t offset, std::vector<float>& out) {
    if (!recording_ || buffer_.empty()) return false;
    CatchUp();
    const auto n = static_cast<int64_t>(buffer_.size());
    // The double modulo wraps negative offsets too: -1 reads the buffer's last sample.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = buffer_[static_cast<size_t>(((offset + int64_t(i)) % n + n) % n)];
    return true;
}

int64_t SignalMicrophone::LoopLength(const std::string&) {
    return recording_ ? static_cast<int64_t>(buffer_.size()) : 0;
}

}  // namespace voice
