// Arbitrary bytes as a server's stream: cut into frames the way a receive
// thread does, queued, and dispatched by a fresh headless client's main loop
// one message per frame. Nothing may crash, hang or leak; a bad message is
// dropped with a log line and the rest are handled.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "client/GameManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "net/FPacket.h"
#include "net/FrameReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Thousands of inputs a second: the dropped-message lines would drown the output.
    static const bool quiet = [] {
        engine::SetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;

    engine::Engine engine;  // every outside service faked, preferences in memory
    ClientOptions options;
    options.serverHost = "127.0.0.1";
    options.serverPort = 1;  // nobody listens: connecting fails at once
    auto gm = std::make_unique<GameManager>(engine, options);

    FTServerCore::FrameReader reader;
    reader.Feed(std::span<const uint8_t>(data, size));
    size_t queued = 0;
    while (auto payload = reader.Next()) {
        // A room reply names a game server the client then connects to: a
        // fuzzed one would send the harness off resolving arbitrary hosts.
        // The room handler's other replies still come through.
        const auto& bytes = *payload;
        if (bytes.size() >= 2 && bytes[0] == FTServerCore::Define::FT_ROOM &&
            bytes[1] >= FTServerCore::Define::ROOM_NORMAL &&
            bytes[1] <= FTServerCore::Define::ROOM_CUSTOM)
            continue;
        gm->link.PacketQueue.Enqueue(FTServerCore::FPacket(std::move(*payload)));
        ++queued;
    }

    // One message per frame, plus the start-up frame and one for the slides.
    for (size_t i = 0; i < queued + 2; ++i) engine.RunFrame(1.0 / 60.0);
    // A second later every slide and fade has finished too.
    for (int i = 0; i < 60; ++i) engine.RunFrame(1.0 / 60.0);

    gm.reset();
    return 0;
}
