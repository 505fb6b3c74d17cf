/*
 * Turns a frame's RMS into a level, smooths it into an energy and applies two thresholds with
 * frame counters to decide on speech. Silence takes the same path as level 0.
 */
#include "voice/SpeechMeter.h"

#include <algorithm>
#include <cmath>

namespace voice {

double SpeechMeter::Level(const AudioFrame& frame) {
    double sum = 0;
    for (float s : frame) sum += double(s) * double(s);
    const double rms = std::sqrt(sum / kFrameSamples);
    if (rms <= 0) return 0;
    const double db = 20 * std::log10(rms);
    return std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0);
}

bool SpeechMeter::Feed(const AudioFrame& frame) {
    return Step(Level(frame));
}

bool SpeechMeter::FeedSilence() {
    return Step(0);
}

bool SpeechMeter::Step(double level) {
    // Attack within a frame or two, release over a few hundred milliseconds.
    const double rate = level > energy_ ? 0.6 : 0.15;
    energy_ += rate * (level - energy_);
    // Decay alone only approaches zero; the snap gives an exact 0.
    if (energy_ < 1e-3) energy_ = 0;
    const bool was = speaking_;
    // From rest, a steady level of 0.667 gives energies 0.4, 0.56 and 0.624, so speech lights on
    // the third frame.
    if (energy_ >= kOnLevel) {
        above_ = std::min(above_ + 1, kOnFrames);
        below_ = 0;
        if (above_ >= kOnFrames) speaking_ = true;
    } else if (energy_ < kOffLevel) {
        above_ = 0;
        below_ = std::min(below_ + 1, kHangFrames);
        if (below_ >= kHangFrames) speaking_ = false;
    } else {
        // Between the two levels nothing changes either way.
        above_ = 0;
        below_ = 0;
    }
    return speaking_ != was;
}

}  // namespace voice
