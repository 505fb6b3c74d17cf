// Arbitrary bytes as a text widget's raw rich text (colour, size, style,
// line-break, no-parse and sprite tags, as servers and language files write
// them), parsed the way the window draws it. Nothing may crash, hang or read
// out of bounds, every size is a number, and the runs together never hold more text than was given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the base size and weight, as different widgets do.
    const float base = static_cast<float>(8 + (data[0] & 0x7F));
    const bool bold = (data[0] & 0x80) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t total = 0;
    for (const auto& run : app::ParseRichText(text, base, bold)) {
        total += run.text.size();
        // A size the renderer cannot lay out would reach it as given.
        if (!std::isfinite(run.style.size)) std::abort();
    }
    // <br> gives one line break for four bytes; nothing else adds text.
    if (total > text.size()) std::abort();
    return 0;
}
