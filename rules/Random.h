#pragma once

#include <array>
#include <cstdint>

namespace rules {

namespace detail {

// The small ranges a match draws from (a seat, a button, a role of the deal):
// their rejection threshold and the reciprocal that turns the remainder into
// two multiplications. A bot's every press waits on a draw, and a hardware
// division would be the slowest step of the whole press.
struct SmallRange {
    uint32_t threshold;
    uint64_t reciprocal;  // 2^64 / n rounded up
};
inline constexpr uint32_t kSmallRanges = 64;
inline constexpr std::array<SmallRange, kSmallRanges> kSmallRange = [] {
    std::array<SmallRange, kSmallRanges> t{};
    for (uint32_t n = 2; n < kSmallRanges; ++n) t[n] = {(0u - n) % n, ~uint64_t{0} / n + 1};
    return t;
}();

// r % n for any 32-bit r, exactly: the fraction r / n held in 64 bits
// (r * reciprocal), scaled back up by n, carries the remainder into the top word.
inline uint32_t Remainder(uint32_t r, uint32_t n, uint64_t reciprocal) {
    __extension__ using Wide = unsigned __int128;
    const uint64_t fraction = reciprocal * r;
    return static_cast<uint32_t>((static_cast<Wide>(fraction) * n) >> 64u);
}

}  // namespace detail

// The one random source of a match. A small permuted congruential generator
// with an explicit seed: the same seed deals the same roles and breaks the same
// ties on every platform, which a standard-library distribution would not
// promise. A driver that wants a fresh match every time seeds it from its
// clock; tests, the headless client and the development server pass a seed.
class Random {
  public:
    explicit Random(uint64_t seed = 0, uint64_t stream = 0x5851f42d4c957f2dULL);

    // The next 32 raw bits.
    uint32_t Next() {
        const uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    // A uniform number in 0 .. n-1, without modulo bias. Below(0) is 0.
    uint32_t Below(uint32_t n);

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
};

inline uint32_t Random::Below(uint32_t n) {
    if (n <= 1) return 0;
    if (n < detail::kSmallRanges) {
        const detail::SmallRange& s = detail::kSmallRange[n];
        // Reject the few raw values that would favour the low results.
        for (;;) {
            const uint32_t r = Next();
            if (r >= s.threshold) return detail::Remainder(r, n, s.reciprocal);
        }
    }
    const uint32_t threshold = (0u - n) % n;
    for (;;) {
        const uint32_t r = Next();
        if (r >= threshold) return r % n;
    }
}

}  // namespace rules
