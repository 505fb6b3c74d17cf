/*
 * Builds bundle texts: a grouped count, written backwards and then reversed, and a store product
 * id joined from its parts.
 */
#include "economy/Bundles.h"

#include <algorithm>

namespace economy {

std::string GroupedCount(std::int64_t n) {
    // The magnitude is negated as unsigned, since the lowest int64 has no positive counterpart.
    const bool negative = n < 0;
    // Digits from the right, a point after every third.
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string out;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) out += '.';
        out += static_cast<char>('0' + v % 10);
        v /= 10;
        ++digits;
    } while (v != 0);
    if (negative) out += '-';
    std::reverse(out.begin(), out.end());
    return out;
}

std::string GemProductId(const std::string& prefix, std::int32_t count) {
    return prefix + "gem" + std::to_string(count);
}

}  // namespace economy
