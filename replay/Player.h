#pragma once

// Watching a record: where in the match the viewer is, and how fast it moves.
// The match is its frames (replay/Rerun.h); each lasts about as long as it
// did at the table (a turn a moment, a timed phase its seconds, an
// announcement its seconds) divided by the speed. Stepping goes by phase: a
// phase is a run of frames of one tour, so a step forward lands on the first
// frame of the next phase and a step back on the first frame of this one (or
// of the one before when already there). A screen redraws whenever the frame
// changes; nothing here knows of a screen or a clock.

#include <cstddef>
#include <vector>

#include "replay/Rerun.h"

namespace replay {

inline constexpr int kSpeeds[] = {1, 4, 16};
// A turn of the phone plays this long at x1: long enough to see its press.
inline constexpr double kTurnSeconds = 2;

class Player {
  public:
    explicit Player(std::vector<Frame> frames);

    const std::vector<Frame>& Frames() const { return frames_; }
    size_t Index() const { return index_; }
    const Frame& Current() const { return frames_[index_]; }
    bool AtEnd() const { return index_ + 1 >= frames_.size(); }

    bool Paused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    int Speed() const { return speed_; }
    // One of kSpeeds; anything else is ignored.
    void SetSpeed(int speed);
    // x1, x4, x16, then x1 again.
    void NextSpeed();

    // Each returns whether the frame changed.
    bool StepForward();
    bool StepBack();
    bool Seek(size_t index);
    // Moves the play on by `seconds` of the viewer's time (nothing while
    // paused or at the end).
    bool Update(double seconds);

    // How long frame `i` plays at x1.
    double Seconds(size_t i) const;
    // Seconds of the current frame played so far, at x1.
    double Elapsed() const { return elapsed_; }

  private:
    bool PhaseStart(size_t i) const;

    std::vector<Frame> frames_;
    size_t index_ = 0;
    double elapsed_ = 0;
    bool paused_ = false;
    int speed_ = 1;
};

}  // namespace replay
