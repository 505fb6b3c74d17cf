// Arbitrary bytes as an HTTP request on the development server's news port
// (the news by language, the advertisement verification, anything else):
// answered with one response and the connection closed. Nothing may crash,
// hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DevHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzzdev::Harness* h = fuzzdev::Shared())
        h->Http(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
