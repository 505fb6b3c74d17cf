#include "rules/Random.h"

#include <array>

namespace rules {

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

namespace {

// The rejection thresholds of the small ranges a match draws from (a seat, a
// button), so that a draw costs one division rather than two.
constexpr auto kThreshold = [] {
    std::array<uint32_t, 64> t{};
    for (uint32_t n = 1; n < t.size(); ++n) t[n] = (0u - n) % n;
    return t;
}();

}  // namespace

uint32_t Random::Below(uint32_t n) {
    if (n <= 1) return 0;
    // Reject the few raw values that would favour the low results.
    const uint32_t threshold = n < kThreshold.size() ? kThreshold[n] : (0u - n) % n;
    for (;;) {
        const uint32_t r = Next();
        if (r >= threshold) return r % n;
    }
}

}  // namespace rules
