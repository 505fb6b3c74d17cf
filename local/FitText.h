#pragma once
#include <algorithm>
#include <string>

namespace local {

// The largest size up to `maxSize` at which `text` stays on one line of
// `width`: a name the player must find at a glance is not wrapped or cut.
// Measured by characters at a bold glyph's average width, which errs wide.
inline float FitFont(const std::string& text, float maxSize, float width) {
    size_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    if (chars == 0) return maxSize;
    constexpr float kBoldAdvance = 0.64f;  // of the size, per character
    return std::min(maxSize, width / (kBoldAdvance * static_cast<float>(chars)));
}

}  // namespace local
