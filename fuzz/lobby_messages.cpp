// Arbitrary bytes as the lobby messages (profile, ranks, quests, friends list, wheel, passes,
// balances): the input is a list of [length][bytes] chunks, each the sub-code and fields of one
// message, dispatched by the shared headless client's main loop (see ClientHarness.h). Nothing may
// crash, hang or leak; a bad message is dropped with a log line.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ClientHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzclient::Client::Shared().RunCategory(FTServerCore::Define::FT_LOBBY, std::span(data, size));
    return 0;
}
