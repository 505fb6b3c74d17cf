/*
 * Passes frames between two threads through a ring and resamples them linearly to the card's rate.
 * The counters only grow and are reduced modulo the ring size on access; each is stored by one
 * side alone.
 */
#include "voice/PlaybackRing.h"

#include <cmath>

namespace voice {

bool PlaybackRing::Write(const AudioFrame& frame) {
    const size_t head = head_.load(std::memory_order_relaxed);
    // Acquire pairs with the release in Next: the reader has finished copying a slot before it is
    // overwritten here.
    const size_t tail = tail_.load(std::memory_order_acquire);
    if (head - tail >= kFrames) return false;
    slots_[head % kFrames] = frame;
    head_.store(head + 1, std::memory_order_release);
    return true;
}

size_t PlaybackRing::Waiting() const {
    return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
}

bool PlaybackRing::Next() {
    size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t head = head_.load(std::memory_order_acquire);
    if (head == tail) return false;
    // With head 10 and tail 4, six frames wait, so reading resumes at frame 7 and leaves two
    // behind it.
    if (head - tail > kKeepFrames) tail = head - kKeepFrames;
    last_ = haveFrame_ ? cur_[kFrameSamples - 1] : 0.0f;
    cur_ = slots_[tail % kFrames];
    tail_.store(tail + 1, std::memory_order_release);
    haveFrame_ = true;
    return true;
}

void PlaybackRing::Read(std::span<float> out, int rate) {
    const double step = rate > 0 ? double(kVoiceRate) / rate : 1.0;
    for (float& o : out) {
        if (!haveFrame_) {
            if (!Next()) {
                o = 0;
                continue;
            }
            pos_ = 0;
        }
        // The sample after the read position must be at hand; from the last
        // sample of a frame on, that is the next frame's first.
        while (pos_ >= kFrameSamples - 1) {
            if (!Next()) {
                // Underrun: silence until the main thread catches up.
                haveFrame_ = false;
                break;
            }
            pos_ -= kFrameSamples;
        }
        if (!haveFrame_) {
            o = 0;
            continue;
        }
        // Just after a frame change pos_ can be negative: 959.5 becomes -0.5, which gives i = -1
        // and blends last_ with the new frame's first sample equally.
        const auto i = static_cast<int>(std::floor(pos_));
        const double f = pos_ - i;
        const float a = i < 0 ? last_ : cur_[static_cast<size_t>(i)];
        const float b = cur_[static_cast<size_t>(i + 1)];
        o = static_cast<float>(a + (b - a) * f);
        pos_ += step;
    }
}

}  // namespace voice
