// Arbitrary bytes as the fields of game messages: the first byte picks the
// game sub-code (any value, so every sub-code and the unknown ones come up),
// the rest of the input is cut into messages by a length byte each and handed
// to the match screen's handler of a fresh headless client, with frames in
// between so delayed messages, half-time deaths and animations run too.
// Nothing may crash, hang or leak; a bad message is dropped with a log line.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "client/GameManager.h"
#include "client/MatchHost.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/WheelPanel.h"
#include "net/FPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::SetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;

    engine::Engine engine;
    ClientOptions options;
    options.serverHost = "127.0.0.1";
    options.serverPort = 1;
    auto gm = std::make_unique<GameManager>(engine, options);
    GamePanel* game = dynamic_cast<GamePanel*>(gm->navigator.Panel<GamePanel>());
    if (game == nullptr) {
        game = &gm->AddScreen<GamePanel>(match::HostOn(*gm), gm->tables);
        gm->navigator.Register(*game);
    }
    if (gm->navigator.Panel<WheelPanel>() == nullptr)
        gm->navigator.Register(gm->AddScreen<WheelPanel>(match::HostOn(*gm), *game));
    engine.RunFrame(1.0 / 60.0);

    // Input: repeated [sub-code][length n][n field bytes]; a short tail is the
    // last message, cut where the input ends.
    size_t at = 0;
    while (at < size) {
        FTServerCore::FPacket p;
        p.AddByte(data[at++]);
        size_t n = at < size ? data[at++] : 0;
        if (n > size - at) n = size - at;
        for (size_t i = 0; i < n; ++i) p.AddByte(data[at + i]);
        at += n;
        FTServerCore::FPacket in(p.PayloadBytes());
        game->GamePacketHandler(in);
        engine.RunFrame(0.25);
    }
    // Long enough for every countdown a byte can ask for to end.
    for (int i = 0; i < 70; ++i) engine.RunFrame(4.0);

    gm.reset();
    return 0;
}
