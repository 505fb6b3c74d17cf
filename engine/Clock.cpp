#include "engine/Clock.h"

#include <cmath>

namespace engine {

void Clock::Advance(double dt) {
    // A negative or broken frame length would run time backwards and wake
    // routines in the wrong order, so it counts as an empty frame.
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    delta_ = dt;
    time_ += dt;
}

int64_t Clock::WallUtcMs() const {
    return wallStartMs_ + int64_t(std::llround(time_ * 1000.0));
}

}  // namespace engine
