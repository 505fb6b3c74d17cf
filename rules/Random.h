#pragma once

#include <cstdint>

namespace rules {

// The one random source of a match. A small permuted congruential generator
// with an explicit seed: the same seed deals the same roles and breaks the same
// ties on every platform, which a standard-library distribution would not
// promise. A driver that wants a fresh match every time seeds it from its
// clock; tests, the headless client and the development server pass a seed.
class Random {
  public:
    explicit Random(uint64_t seed = 0, uint64_t stream = 0x5851f42d4c957f2dULL);

    // The next 32 raw bits.
    uint32_t Next();

    // A uniform number in 0 .. n-1, without modulo bias. Below(0) is 0.
    uint32_t Below(uint32_t n);

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
};

}  // namespace rules
