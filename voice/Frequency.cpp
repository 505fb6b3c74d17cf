/*
 * Measures how strongly one pitch sounds in a block of samples, and finds the strongest pitch in a
 * range by repeating that measurement. Neither function keeps state between calls.
 */
#include "voice/Frequency.h"

#include <cmath>

namespace voice {

double ToneStrength(std::span<const float> samples, int rate, double hz) {
    if (samples.empty() || rate <= 0) return 0;
    const double w = 2 * M_PI * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    const double n = double(samples.size());
    // A full-scale sine gives a power near (n/2) squared, scaled here to 1; half the amplitude
    // reads 0.25.
    return 4 * power / (n * n);
}

double DominantFrequency(std::span<const float> samples, int rate, double lowHz, double highHz,
                         double stepHz) {
    if (samples.empty() || stepHz <= 0 || highHz < lowHz) return 0;
    double best = 0, bestHz = 0;
    const auto scan = [&](double from, double to, double step) {
        for (double hz = from; hz <= to + 1e-9; hz += step) {
            const double p = ToneStrength(samples, rate, hz);
            if (p > best) {
                best = p;
                bestHz = hz;
            }
        }
    };
    scan(lowHz, highHz, stepHz);
    if (best <= 1e-9) return 0;
    const double centre = bestHz;
    // With a step of 10, a coarse best of 440 is refined from 430 to 450 in steps of 1.
    scan(centre - stepHz, centre + stepHz, stepHz / 10);
    return bestHz;
}

}  // namespace voice
