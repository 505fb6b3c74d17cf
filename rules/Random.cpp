/*
 * Seeds the generator, forcing an odd increment for a full period.
 */
#include "rules/Random.h"

namespace rules {

Random::Random(uint64_t seed, uint64_t stream) : inc_((stream << 1u) | 1u) {
    Next();
    state_ += seed;
    Next();
}

}  // namespace rules
