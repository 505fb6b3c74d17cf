/*
 * Produces a repeatable stream of 32-bit values from one multiply-and-add state, and maps it onto
 * small ranges by drawing again whenever a raw value would be unfair.
 */
#include "rules/Random.h"

namespace rules {

// The low bit of inc_ is forced on because the generator reaches its full period only with an odd
// increment.
Random::Random(uint64_t seed, uint64_t stream) : inc_((stream << 1u) | 1u) {
    Next();
    state_ += seed;
    Next();
}

uint32_t Random::Next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t Random::Below(uint32_t n) {
    if (n <= 1) return 0;
    // Reject the few raw values that would favour the low results.
    const uint32_t threshold = (0u - n) % n;
    // For n = 10 the threshold is 6, so raw values 0 to 5 are redrawn.
    for (;;) {
        const uint32_t r = Next();
        if (r >= threshold) return r % n;
    }
}

}  // namespace rules
