#pragma once
#include "voice/AudioFrame.h"

namespace voice {

// How loud one speaker is, frame by frame, and whether that is speech: the
// seat's speaking indicator follows it, so it must not flicker on every
// breath. The energy (0 to 1) is the frame's loudness on a decibel scale,
// rising fast and falling slowly; speech lights above kOnLevel for kOnFrames
// frames in a row and goes dark only after kHangFrames frames below kOffLevel.
class SpeechMeter {
  public:
    static constexpr double kFloorDb = -60;  // and quieter reads 0
    static constexpr double kOnLevel = 0.45;
    static constexpr double kOffLevel = 0.3;
    static constexpr int kOnFrames = 2;
    static constexpr int kHangFrames = 15;  // 300 ms

    // True when SpeechDetected changed with this frame.
    bool Feed(const AudioFrame& frame);
    // A frame with nothing in it (between spurts, or nobody there).
    bool FeedSilence();
    double Energy() const { return energy_; }
    bool SpeechDetected() const { return speaking_; }

    // The level of one frame before smoothing, 0 to 1.
    static double Level(const AudioFrame& frame);

  private:
    bool Step(double level);

    double energy_ = 0;
    bool speaking_ = false;
    int above_ = 0;
    int below_ = 0;
};

}  // namespace voice
