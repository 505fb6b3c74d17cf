#pragma once
// End-to-end harness: the real client (engine with faked outside services, the
// game manager and the headless driver) against an in-process development
// server on free loopback ports. The server runs on real time in its own
// thread; the client runs on its virtual clock, one frame at a time. Every
// wait is a frame loop bounded by a generous count: when the client has
// nothing queued, a frame also gives the server a moment of real time, so a
// slow machine only makes a test slower, never wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/HeadlessDriver.h"
#include "client/GameManager.h"
#include "devserver/Catalogue.h"
#include "devserver/Server.h"
#include "devserver/Store.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "session/MainPanel.h"
#include "session/RegisterPanel.h"
#include "voice/InProcessVoiceService.h"

namespace e2e {

using nlohmann::json;

// Ten virtual minutes of frames; with the real-time pauses below this is also
// well over a minute of wall time, far beyond what any step here needs.
constexpr int kMaxFrames = 60 * 600;

// What a client keeps on its phone between runs: the stored preferences'
// file and the store's shelf (what it was paid and not told is credited).
// Empty: preferences in memory and a store of its own.
struct Phone {
    std::string prefsPath;
    std::shared_ptr<engine::FakeStoreShelf> shelf;
    std::function<void(engine::FakeStore&)> script;  // the store's, before the client is built
};

// One client as the desktop program builds it, with fakes for the platform,
// audio, sign-in, advertising and the store, preferences in memory unless
// its phone keeps them in a file.
class Client {
  public:
    // `voice`: the voice-and-text server shared with other clients of the
    // test; none: the client has one of its own.
    // `configure` changes the options once the engine exists (the voice back
    // end, the microphone).
    Client(int lobbyPort, const std::vector<std::pair<std::string, std::string>>& prefs = {},
           std::shared_ptr<voice::InProcessVoiceServer> voice = nullptr, const Phone& phone = {},
           const std::function<void(ClientOptions&, engine::Engine&)>& configure = {}) {
        engine::Backends b;
        auto st = phone.shelf ? std::make_unique<engine::FakeStore>(phone.shelf)
                              : std::make_unique<engine::FakeStore>();
        if (phone.script) phone.script(*st);
        store = st.get();
        b.store = std::move(st);
        auto p = std::make_unique<engine::FakePlatform>();
        platform = p.get();
        b.platform = std::move(p);
        auto a = std::make_unique<engine::RecordingAudio>();
        audio = a.get();
        b.audio = std::move(a);
        engine::EngineConfig config;
        config.prefsPath = phone.prefsPath;
        engine = std::make_unique<engine::Engine>(config, std::move(b));
        for (const auto& [k, v] : prefs) engine->prefs().SetString(k, v);
        ClientOptions o;
        o.serverHost = "127.0.0.1";
        o.serverPort = lobbyPort;
        o.voiceServer = std::move(voice);
        if (configure) configure(o, *engine);
        gm = std::make_unique<GameManager>(*engine, o);
        driver = std::make_unique<app::HeadlessDriver>(*engine, in_, out_);
    }
    ~Client() {
        driver.reset();
        gm.reset();
        engine.reset();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // One driver command, answered as the driver answers it.
    json Run(const std::string& line) { return driver->Execute(line); }
    bool Ok(const std::string& line) {
        const json j = Run(line);
        const bool ok = j.contains("ok");
        EXPECT_TRUE(ok) << line << " -> " << j.dump();
        return ok;
    }
    json Get(const std::string& path) { return Run("get " + path); }
    // Active in the tree: what a player sees.
    bool Shown(const std::string& path) {
        const json j = Get(path);
        return j.contains("activeInTree") && j["activeInTree"].get<bool>();
    }
    std::string Text(const std::string& path) {
        const json j = Get(path);
        return j.contains("text") ? j["text"].get<std::string>()
                                  : std::string("<no text at " + path + ">");
    }
    std::string Pref(const std::string& key) {
        const json j = Run("pref " + key);
        return j.contains("value") && j["value"].is_string() ? j["value"].get<std::string>() : "";
    }

    void Frame() { driver->Frame(); }
    // Runs frames until `done` holds, at most `maxFrames`. A frame that leaves
    // nothing queued waits up to a millisecond of real time for the servers.
    bool Until(const std::function<bool()>& done, int maxFrames = kMaxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
            if (gm->link.PacketQueue.Empty())
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    // Frames for `seconds` of virtual time, whatever arrives.
    void Wait(double seconds) {
        const double end = engine->clock().Time() + seconds - 1e-9;
        while (engine->clock().Time() < end) Frame();
    }
    // The driver path of a node: its names from below the canvas down.
    std::string PathOf(const ui::Node& n) const {
        std::string path = n.name();
        for (const ui::Node* p = n.parent(); p && p != &engine->canvas(); p = p->parent())
            path = p->name() + "/" + path;
        return path;
    }
    bool OnScreen(ui::Panel* panel) const {
        return panel != nullptr && gm->navigator.curPanel == panel && panel->ActiveInTree();
    }

    engine::FakePlatform* platform = nullptr;
    engine::RecordingAudio* audio = nullptr;
    engine::FakeStore* store = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<GameManager> gm;
    std::unique_ptr<app::HeadlessDriver> driver;

  private:
    std::istringstream in_;
    std::ostringstream out_;
};

// A development server on free loopback ports, a fresh database file per
// test, matches at a thousand times their speed.
class E2ETest : public ::testing::Test {
  protected:
    devserver::Options Defaults() {
        devserver::Options o;
        o.port = 0;
        o.db = dbPath_;
        o.newsPort = -1;
        o.content = QV_CONTENT_DIR;
        o.speed = 1000;
        o.botWaitSeconds = 0.05;
        o.seed = 11;
        o.log = [this](const std::string& line) {
            std::lock_guard lock(logMu_);
            logs_.push_back(line);
        };
        return o;
    }

    void SetUp() override {
        // The client's diagnostic lines would bury the test output.
        engine::SetLogSink([this](std::string_view line) {
            std::lock_guard lock(logMu_);
            clientLogs_.emplace_back(line);
        });
        dbPath_ = (std::filesystem::path(::testing::TempDir()) /
                   ("e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".db"))
                      .string();
        RemoveDb();
        StartServer(Defaults());
    }
    void TearDown() override {
        // QV_E2E_LOG=1 prints both sides' log lines of passing tests too.
        if (HasFailure() || std::getenv("QV_E2E_LOG")) {
            std::lock_guard lock(logMu_);
            for (const auto& l : logs_) std::cerr << "server: " << l << '\n';
            for (const auto& l : clientLogs_) std::cerr << "client: " << l << '\n';
        }
        server_.reset();
        engine::SetLogSink(nullptr);
        RemoveDb();
    }
    void StartServer(devserver::Options o) {
        server_.reset();
        server_ = std::make_unique<devserver::Server>(std::move(o));
        ASSERT_TRUE(server_->Start()) << server_->Error();
    }
    void RemoveDb() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(dbPath_ + suffix, ec);
    }

    devserver::Server& S() { return *server_; }
    int Port() const { return server_->Port(); }

    std::unique_ptr<Client> NewClient(
        const std::vector<std::pair<std::string, std::string>>& prefs = {},
        std::shared_ptr<voice::InProcessVoiceServer> voice = nullptr,
        const std::function<void(ClientOptions&, engine::Engine&)>& configure = {}) {
        return std::make_unique<Client>(Port(), prefs, std::move(voice), Phone{}, configure);
    }

    // An account made on the server directly, as saved preferences of a client.
    std::vector<std::pair<std::string, std::string>> Account(const std::string& nick,
                                                             std::string* id = nullptr) {
        devserver::Account a;
        a.nick = nick;
        a.coins = 1000;
        a.gems = 50;
        const std::string secret = "e2e-secret-" + nick;
        bool ok = false;
        const auto starters = S().GetCatalogue().Starters();
        S().WithStore([&](devserver::Store& s) {
            ok = s.CreateAccount(a, secret);
            for (auto item : starters) ok = ok && s.AddOwned(a.id, item);
        });
        EXPECT_TRUE(ok);
        if (id) *id = a.id;
        return {{"UserID", a.id}, {"UserHash", secret}};
    }
    std::optional<devserver::Account> Load(const std::string& id) {
        std::optional<devserver::Account> a;
        S().WithStore([&](devserver::Store& s) { a = s.Load(id); });
        return a;
    }

    // Waits (bounded, real time) for a server-side fact the client cannot see.
    static bool Eventually(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::vector<std::string> LogLines(const std::string& needle) {
        std::lock_guard lock(logMu_);
        std::vector<std::string> out;
        for (const auto& l : logs_) {
            if (l.find(needle) != std::string::npos) out.push_back(l);
        }
        return out;
    }

    std::vector<std::string> ClientLogLines(const std::string& needle) {
        std::lock_guard lock(logMu_);
        std::vector<std::string> out;
        for (const auto& l : clientLogs_) {
            if (l.find(needle) != std::string::npos) out.push_back(l);
        }
        return out;
    }

    std::string dbPath_;
    std::unique_ptr<devserver::Server> server_;
    std::mutex logMu_;
    std::vector<std::string> logs_;
    std::vector<std::string> clientLogs_;
    static inline int counter_ = 0;
};

}  // namespace e2e
