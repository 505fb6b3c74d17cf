// Arbitrary bytes as a kept match record, read from the replays folder. A
// record that decodes is encoded again to the same bytes and played through
// the rules; one that does not is refused. Nothing may crash, hang or trip a
// sanitizer (a count or a step number far beyond the bytes included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/Log.h"
#include "replay/Record.h"
#include "replay/Rerun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::SetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto record = replay::Decode(bytes, "fuzz");
    if (!record) return 0;
    if (replay::Encode(*record) != bytes) std::abort();
    replay::Rerun(*record);
    return 0;
}
