#pragma once
// A headless client whose preferences live in a file of their own, signed in
// to a scripted lobby server, with the settings screen a tap away: what the
// screen sends is read off the server, and what it stores off the disk, as
// a client that was killed would find it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/GameManager.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "net/FPacket.h"
#include "protocol/Lobby.h"
#include "session/FakeServer.h"
#include "settings/SettingsPanel.h"

namespace qvtest {

class SettingsClient {
  public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr double kFrame = 1.0 / 60.0;

    // `prefs` are stored before the client is built; `port` 0: the scripted
    // server's.
    explicit SettingsClient(const std::vector<std::pair<std::string, std::string>>& prefs = {}) {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("qv-settings-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        prefsPath = (dir_ / "prefs.json").string();
        {
            engine::Prefs p(prefsPath);
            for (const auto& [k, v] : prefs) p.SetString(k, v);
            p.Save();
        }
        engine::Backends b;
        auto pl = std::make_unique<engine::FakePlatform>();
        auto si = std::make_unique<engine::FakeSocialSignIn>();
        platform = pl.get();
        signIn = si.get();
        b.platform = std::move(pl);
        b.audio = std::make_unique<engine::RecordingAudio>();
        b.signIn = std::move(si);
        b.ads = std::make_unique<engine::FakeRewardedAds>();
        b.store = std::make_unique<engine::FakeStore>();
        engine::EngineConfig config;
        config.prefsPath = prefsPath;
        engine = std::make_unique<engine::Engine>(config, std::move(b));
        ClientOptions o;
        o.serverHost = "127.0.0.1";
        o.serverPort = server.port();
        gm = std::make_unique<GameManager>(*engine, o);
    }
    ~SettingsClient() {
        gm.reset();
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SettingsClient(const SettingsClient&) = delete;
    SettingsClient& operator=(const SettingsClient&) = delete;

    void Frame() { engine->RunFrame(kFrame); }
    void Wait(double seconds) {
        const double end = engine->clock().Time() + seconds - 1e-9;
        while (engine->clock().Time() < end) Frame();
    }
    // As if the server had sent it, then one frame to dispatch it.
    void Feed(const FTServerCore::FPacket& p) {
        gm->link.PacketQueue.Enqueue(FTServerCore::FPacket(p.PayloadBytes()));
        Frame();
    }
    // Connected to the scripted server, the sign-in finished and `coins` in
    // the profile, on the settings screen.
    void SignInAndOpenSettings(int coins = 20000) {
        // A saved account signs in at start-up: the connection opened here
        // replaces that one, and is the second the server sees. Waiting for
        // both keeps a slow accept of the first from being taken for this one.
        const bool saved = !engine->prefs().GetString("UserID", "").empty();
        Frame();
        ASSERT_TRUE(gm->link.Lobby().Connect());
        const std::size_t expected = saved ? 2 : 1;
        ASSERT_TRUE(server.WaitConnections(expected));
        conn = expected - 1;
        Feed(protocol::Encode(protocol::lobby::CoinGem{.coin = coins, .gem = 0}));
        Feed(protocol::Encode(protocol::lobby::Done{}));
        gm->navigator.OpenPanel(gm->mainPanel, false);
        Wait(0.3);
        ASSERT_TRUE(Tap("mainPanel/btnSettings"));
        Wait(0.3);
        ASSERT_EQ(gm->navigator.curPanel, &Settings());
    }
    SettingsPanel& Settings() const { return *gm->navigator.Find<SettingsPanel>(); }

    template <typename T = ui::Node>
    T* Find(const std::string& path) const {
        return engine->canvas().FindAs<T>(path);
    }
    bool Shown(const std::string& path) const {
        ui::Node* n = Find(path);
        return n != nullptr && n->ActiveInTree();
    }
    bool Tap(const std::string& path) {
        auto* b = Find<ui::Button>(path);
        if (b == nullptr || !b->Click()) return false;
        Frame();
        return true;
    }

    // Waits (bounded, for the receive thread) until n messages are queued.
    bool WaitQueued(std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (gm->link.PacketQueue.Size() < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // What the client sent after the first `skip` messages (bounded wait for
    // `n` of them in all).
    std::vector<Bytes> Sent(std::size_t n, std::size_t skip = 0) {
        EXPECT_TRUE(server.WaitFrames(conn, n)) << "fewer than " << n << " messages sent";
        auto all = server.Frames(conn);
        return {all.begin() + static_cast<long>(std::min(skip, all.size())), all.end()};
    }
    // The client's messages other than keep-alives.
    std::vector<Bytes> Requests() const {
        std::vector<Bytes> out;
        for (auto& f : server.Frames(conn))
            if (!f.empty() && f[0] != FTServerCore::Define::FT_ALIVETIMER) out.push_back(f);
        return out;
    }
    // The preferences as a client started now would read them from disk.
    engine::Prefs OnDisk() const {
        engine::Prefs p(prefsPath);
        p.Load();
        return p;
    }

    FakeServer server;
    std::size_t conn = 0;  // the server's side of the lobby connection
    std::string prefsPath;
    engine::FakePlatform* platform = nullptr;
    engine::FakeSocialSignIn* signIn = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<GameManager> gm;

  private:
    std::filesystem::path dir_;
};

}  // namespace qvtest
