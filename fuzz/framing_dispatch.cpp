// Arbitrary bytes as a server's stream: cut into frames the way a receive
// thread does and dispatched by the shared headless client's main loop (see
// ClientHarness.h), every category mixed. Nothing may crash, hang or leak; a
// bad message is dropped with a log line and the rest are handled.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ClientHarness.h"
#include "net/FrameReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& client = fuzzclient::Client::Shared();
    client.Reset();
    FTServerCore::FrameReader reader;
    reader.Feed(std::span<const uint8_t>(data, size));
    std::size_t count = 0;
    while (auto payload = reader.Next()) {
        if (count++ == fuzzclient::kMaxMessages) break;
        // A room reply that names a game server goes to a port nobody
        // listens on, not to whatever host the bytes name.
        client.Deliver(fuzzclient::Client::Grounded(std::move(*payload)));
    }
    client.Settle();
    return 0;
}
