// Arbitrary bytes as what clients send to the development server's lobby and
// game ports, mixed (see DevHarness.h for the input's shape): sign-in, lobby,
// room, shop and friend requests on the lobby connections, seating and match
// requests on the game connections. Nothing may crash, hang, leak or trip a
// sanitizer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "DevHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::RunChunks(std::span(data, size), -1);
    return 0;
}
