// Arbitrary bytes as the fields of game messages: the input is repeated
// [sub-code][length n][n field bytes] (any sub-code, so the unknown ones come
// up too; a short tail is the last message, cut where the input ends), and
// each message is handed to the match screen's handler of the shared headless
// client, with a quarter second between them and a minute at the end, so
// delayed messages, half-time deaths and animations run too. Nothing may crash, hang or leak; a bad
// message is dropped with a log line.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ClientHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& client = fuzzclient::Client::Shared();
    client.Reset(fuzzclient::Client::Start::Match);
    size_t at = 0;
    for (size_t count = 0; at < size && count < fuzzclient::kMaxMessages; ++count) {
        std::vector<std::uint8_t> bytes{data[at++]};
        size_t n = at < size ? data[at++] : 0;
        if (n > size - at) n = size - at;
        bytes.insert(bytes.end(), data + at, data + at + n);
        at += n;
        FTServerCore::FPacket in(std::move(bytes));
        client.game().GamePacketHandler(in);
        client.Tick(0.25);
    }
    client.Settle();
    return 0;
}
