#pragma once
// A headless client for tests: an engine with every outside service faked and
// a fresh GameManager pointed at `port` on loopback (1 by default: nobody
// listens there, so connecting fails at once). Frames run on the virtual clock.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/GameManager.h"
#include "engine/Engine.h"
#include "net/FPacket.h"

namespace qvtest {

struct TestClient {
    engine::FakePlatform* platform;
    engine::RecordingAudio* audio;
    engine::FakeSocialSignIn* signIn;
    engine::FakeRewardedAds* ads;
    engine::FakeStore* store;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<GameManager> gm;

    static constexpr double kFrame = 1.0 / 60.0;

    // `prefs` are stored before the client is built (for example a saved
    // account); `fakeStore`, scripted beforehand, is the store it buys through.
    explicit TestClient(int port = 1,
                        const std::vector<std::pair<std::string, std::string>>& prefs = {},
                        std::unique_ptr<engine::FakeStore> fakeStore = nullptr) {
        engine::Backends b;
        auto p = std::make_unique<engine::FakePlatform>();
        auto a = std::make_unique<engine::RecordingAudio>();
        auto s = std::make_unique<engine::FakeSocialSignIn>();
        auto ad = std::make_unique<engine::FakeRewardedAds>();
        if (!fakeStore) fakeStore = std::make_unique<engine::FakeStore>();
        store = fakeStore.get();
        platform = p.get();
        audio = a.get();
        signIn = s.get();
        ads = ad.get();
        b.platform = std::move(p);
        b.audio = std::move(a);
        b.signIn = std::move(s);
        b.ads = std::move(ad);
        b.store = std::move(fakeStore);
        engine = std::make_unique<engine::Engine>(engine::EngineConfig{}, std::move(b));
        for (const auto& [k, v] : prefs) engine->prefs().SetString(k, v);
        ClientOptions o;
        o.serverHost = "127.0.0.1";
        o.serverPort = port;
        gm = std::make_unique<GameManager>(*engine, o);
    }

    ~TestClient() {
        gm.reset();
        engine.reset();
    }

    void Frame() { engine->RunFrame(kFrame); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Runs frames until `seconds` more virtual seconds have passed.
    void Wait(double seconds) {
        const double end = engine->clock().Time() + seconds - 1e-9;
        while (engine->clock().Time() < end) Frame();
    }

    // Puts a message on the receive queue as if a server had sent it.
    void Receive(const FTServerCore::FPacket& p) {
        gm->link.PacketQueue.Enqueue(FTServerCore::FPacket(p.PayloadBytes()));
    }
    void Receive(std::vector<std::uint8_t> payload) {
        gm->link.PacketQueue.Enqueue(FTServerCore::FPacket(std::move(payload)));
    }

    // Waits (bounded, for a socket thread) until at least n messages are queued.
    bool WaitQueued(std::size_t n,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (gm->link.PacketQueue.Size() < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Waits (bounded) until a receive thread has raised `disconnected`.
    bool WaitDisconnected(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!gm->link.disconnected.load()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    template <typename T = ui::Node>
    T* Find(const std::string& path) const {
        return engine->canvas().FindAs<T>(path);
    }
    bool ActiveInTree(const std::string& path) const {
        ui::Node* n = Find(path);
        return n != nullptr && n->ActiveInTree();
    }
};

// Builders for the messages a lobby server sends.
inline FTServerCore::FPacket Msg(std::initializer_list<std::uint8_t> head) {
    FTServerCore::FPacket p;
    for (auto b : head) p.AddByte(b);
    return p;
}

}  // namespace qvtest
