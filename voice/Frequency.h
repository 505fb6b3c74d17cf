#pragma once
#include <span>

namespace voice {

// The strength of one pitch in a stretch of samples (Goertzel's single-bin
// transform), scaled so that a full-scale sine at that pitch reads about 1.
double ToneStrength(std::span<const float> samples, int rate, double hz);

// The strongest pitch between `lowHz` and `highHz`: a coarse scan in
// `stepHz` steps, then a finer one round the best, so a tone comes out within
// about a tenth of the step. 0 for silence.
double DominantFrequency(std::span<const float> samples, int rate, double lowHz = 60,
                         double highHz = 4000, double stepHz = 10);

}  // namespace voice
