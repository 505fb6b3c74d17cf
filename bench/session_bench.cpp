// One pass of the game manager's main loop on a headless client: with nothing
// queued (the cost every frame pays) and with one notice to dispatch.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/RedrawGate.h"
#include "client/GameManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Digest.h"
#include "net/Define.h"
#include "net/FPacket.h"

namespace {

struct Client {
    engine::Engine engine;
    std::unique_ptr<GameManager> gm;
    Client() {
        ClientOptions o;
        o.serverPort = 1;  // nobody listens; no account is saved, so nothing connects
        gm = std::make_unique<GameManager>(engine, o);
        engine.RunFrame(1.0 / 60.0);  // start-up: the registration screen
        for (int i = 0; i < 60; ++i) engine.RunFrame(1.0 / 60.0);
    }
};

std::vector<uint8_t> NoticePayload() {
    FTServerCore::FPacket p;
    p.AddByte(FTServerCore::Define::FT_NOTICE);
    p.AddByte(FTServerCore::Define::NOTICE_CUSTOM);
    p.AddStr8("The server restarts in five minutes");
    return p.PayloadBytes();
}

// Ten seconds of a client resting on its first screen, frame by frame as the
// window runs them: how many frames it would draw (the goal is none), and
// what a resting frame costs without drawing.
void BM_IdleDraws(benchmark::State& state) {
    Client c;
    app::RedrawGate gate;
    for (int i = 0; i < 300; ++i) {  // past every opening animation
        c.engine.RunFrame(1.0 / 60.0);
        gate.Due(ui::DrawnDigest(c.engine.canvas(), c.engine.clock().Time()));
    }
    std::uint64_t draws = 0;
    for (auto _ : state) {
        const std::uint64_t before = gate.draws();
        for (int i = 0; i < 600; ++i) {
            c.engine.RunFrame(1.0 / 60.0);
            gate.Due(ui::DrawnDigest(c.engine.canvas(), c.engine.clock().Time()));
        }
        draws = gate.draws() - before;
    }
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_IdleDraws)->Unit(benchmark::kMillisecond);

void BM_MainLoopEmptyQueue(benchmark::State& state) {
    Client c;
    for (auto _ : state) c.gm->Update();
}
BENCHMARK(BM_MainLoopEmptyQueue);

void BM_MainLoopOneNotice(benchmark::State& state) {
    Client c;
    const auto payload = NoticePayload();
    for (auto _ : state) {
        c.gm->link.PacketQueue.Enqueue(FTServerCore::FPacket(std::vector<uint8_t>(payload)));
        c.gm->Update();
    }
}
BENCHMARK(BM_MainLoopOneNotice);

// A whole engine frame around the main loop, the registration screen on show.
void BM_EngineFrameEmptyQueue(benchmark::State& state) {
    Client c;
    for (auto _ : state) c.engine.RunFrame(1.0 / 60.0);
}
BENCHMARK(BM_EngineFrameEmptyQueue);

}  // namespace
