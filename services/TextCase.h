#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace services {

// Lower-cases UTF-8 text: ASCII, Latin-1, Latin Extended-A (Turkish
// included), basic Greek and Cyrillic. With `turkish` the dotted and dotless I
// follow Turkish rules (I -> ı, İ -> i); otherwise I -> i and İ -> i as well, so
// an English reader of Turkish text still gets a sensible result. Bytes that
// are not valid UTF-8 are copied unchanged.
std::string Utf8ToLower(std::string_view text, bool turkish = false);

// Number of characters (code points) in UTF-8 text; every byte that is not part
// of a valid sequence counts as one character.
size_t Utf8Length(std::string_view text);

}  // namespace services
