// Arbitrary bytes as what a player's game connection sends to the
// development server while a match runs (see DevHarness.h for the input's
// shape; every chunk goes to alice's game connection, seated in the room):
// the game opening, votes, skips, the Legend's shot, chalices, emotes, gifts,
// kicks and chat. Nothing may crash, hang, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "DevHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::RunChunks(std::span(data, size), 1);
    return 0;
}
