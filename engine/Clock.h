#pragma once
#include <cstdint>

namespace engine {

// The one source of time. Frame time only moves when a frame runs, so the
// headless client and the tests are deterministic; the desktop window feeds
// it real elapsed time. Nothing else reads the system clock.
class Clock {
  public:
    // Seconds since start, as of the current frame.
    double Time() const { return time_; }
    // Length of the current frame in seconds.
    double DeltaTime() const { return delta_; }
    // Moves frame time on by dt seconds (dt < 0 is treated as 0).
    void Advance(double dt);

    // Wall time: UTC milliseconds since 1970-01-01 as of the current frame.
    int64_t WallUtcMs() const;
    // The wall time that corresponds to frame time 0.
    void SetWallStart(int64_t utcMs) { wallStartMs_ = utcMs; }
    // Offset of the device's local time from UTC, in minutes (UTC+3 is 180).
    int localOffsetMinutes = 0;
    // Wall time in the device's local time zone, milliseconds since 1970-01-01.
    int64_t WallLocalMs() const { return WallUtcMs() + int64_t(localOffsetMinutes) * 60000; }

  private:
    double time_ = 0;
    double delta_ = 0;
    int64_t wallStartMs_ = 1767225600000;  // 2026-01-01 00:00 UTC unless told otherwise
};

}  // namespace engine
