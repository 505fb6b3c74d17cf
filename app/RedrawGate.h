#pragma once
#include <cstdint>

namespace app {

// Decides, frame by frame, whether the window draws and presents: only when
// the digest of what it would draw differs from the last picture it drew, or
// when the picture on screen was lost (an expose, a resize, a restore). The
// frame loop runs input, routines, tweens and the network every frame all
// the same; a window at rest just stops drawing.
class RedrawGate {
  public:
    // True when a frame whose picture has this digest must be drawn; the
    // caller then draws it.
    bool Due(std::uint64_t digest) {
        if (drawn_ && !lost_ && digest == last_) return false;
        last_ = digest;
        drawn_ = true;
        lost_ = false;
        ++draws_;
        return true;
    }
    // The picture on screen is gone or stale whatever the digest says.
    void Invalidate() { lost_ = true; }
    std::uint64_t draws() const { return draws_; }

  private:
    std::uint64_t last_ = 0;
    std::uint64_t draws_ = 0;
    bool drawn_ = false;
    bool lost_ = false;
};

}  // namespace app
