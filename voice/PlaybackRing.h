#pragma once
#include <atomic>
#include <cstddef>
#include <span>

#include "voice/AudioFrame.h"

namespace voice {

// The mixed voice, from the main thread (one frame per tick) to the audio
// thread (as many samples as the sound card asks for, at its rate). One
// writer, one reader, no lock: neither side ever waits for the other. A full
// ring refuses the frame (the card is not playing, or plays slow); an empty
// one reads silence.
class PlaybackRing {
  public:
    static constexpr size_t kFrames = 8;  // 160 ms at most between the two
    // The reader skips ahead when more than this is waiting, so a card that
    // started late does not keep the whole ring as delay.
    static constexpr size_t kKeepFrames = 3;

    // Main thread. False when the ring is full and the frame was dropped.
    bool Write(const AudioFrame& frame);
    // Audio thread: fills `out` with mono samples at `rate` Hz.
    void Read(std::span<float> out, int rate);
    // Frames written and not yet taken by the reader.
    size_t Waiting() const;

  private:
    bool Next();

    AudioFrame slots_[kFrames]{};
    std::atomic<size_t> head_{0};  // frames written
    std::atomic<size_t> tail_{0};  // frames taken
    // The reader's own state.
    AudioFrame cur_{};
    bool haveFrame_ = false;
    float last_ = 0;  // the sample just before cur_
    double pos_ = 0;  // read position in cur_, in 48 kHz samples
};

}  // namespace voice
