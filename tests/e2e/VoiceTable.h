#pragma once
// A voice table of separate programs, as on separate machines: the
// development server with its voice server, and headless client programs
// that sit at one custom voice room through it. Every wait is bounded in real
// time: these programs talk through real servers. The clients run their
// frames at real time (`until`, `pace`), all at once, since a client runs no
// frames between two commands.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/devserver/TestVoiceHost.h"
#include "tests/e2e/Process.h"

namespace e2e {

inline const std::string kChat = "gamePanel/BottomFrameOnline/BottomFrame/ChatView/chatInput";
inline const std::string kLog =
    "gamePanel/BottomFrameOnline/BottomFrame/ChatView/chatScroll/content/testBottomPanel";
inline const std::string kMic = "gamePanel/BottomFrameOnline/BottomLeft/btnM2";
inline const std::string kCustom = "gameModePanel/FilterPanel/FilterCustom";

// One headless client program and its driver. `toneHz` above 0: its
// microphone hears a steady tone of that pitch.
class Player {
  public:
    Player(const std::filesystem::path& folder, const std::string& nick, int lobbyPort,
           int voicePort, int toneHz)
        : nick(nick),
          prefs(folder / (nick + ".json")),
          proc_(Program(), Args(lobbyPort, voicePort, toneHz),
                (folder / (nick + ".log")).string()) {}

    // Sends a command; its answer comes from Answer.
    void Ask(const std::string& command) {
        asked_ = command;
        ASSERT_TRUE(proc_.Send(command)) << nick << ": " << command;
    }
    nlohmann::json Answer(double seconds = 60) {
        const auto line = proc_.ReadLine(seconds);
        if (!line) {
            ADD_FAILURE() << nick << ": no answer to '" << asked_ << "'";
            return nlohmann::json{{"error", "no answer"}};
        }
        nlohmann::json j = nlohmann::json::parse(*line, nullptr, false);
        if (j.is_discarded()) j = nlohmann::json{{"error", "not JSON: " + *line}};
        return j;
    }
    nlohmann::json Do(const std::string& command, double seconds = 60) {
        Ask(command);
        nlohmann::json j = Answer(seconds);
        EXPECT_FALSE(j.contains("error")) << nick << ": " << command << " -> " << j.dump();
        return j;
    }
    std::string Text(const std::string& path) { return Do("get " + path).value("text", ""); }
    void Say(const std::string& text) {
        Do("type " + kChat + " " + text);
        Do("submit " + kChat);
    }
    // A stored preference, read from the file as a program on its machine could.
    std::string Stored(const std::string& key) const {
        std::ifstream in(prefs);
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        return j.is_object() ? j.value(key, "") : "";
    }
    // What this client heard of `speaker`: frames received, and the pitch.
    std::pair<std::uint64_t, double> HeardOf(const std::string& speaker) {
        const nlohmann::json j = Do("heard");
        for (const nlohmann::json& s : j.value("heard", nlohmann::json::array()))
            if (s.value("name", "").rfind(speaker, 0) == 0)
                return {s.value("received", std::uint64_t{0}), s.value("hz", 0.0)};
        return {0, 0};
    }
    std::uint64_t Sent() { return Do("heard").value("sent", std::uint64_t{0}); }

    const std::string nick;
    const std::filesystem::path prefs;

  private:
    static std::string Program() { return QV_BINARY_DIR "/quorvix"; }
    std::vector<std::string> Args(int lobbyPort, int voicePort, int toneHz) const {
        std::vector<std::string> a{"--headless",
                                   "--prefs",
                                   prefs.string(),
                                   "--server",
                                   "127.0.0.1:" + std::to_string(lobbyPort),
                                   "--voice",
                                   "127.0.0.1:" + std::to_string(voicePort)};
        if (toneHz > 0) a.insert(a.end(), {"--voice-tone", std::to_string(toneHz)});
        a.insert(a.end(), {"--seed", "1", "--lang", "English"});
        return a;
    }

    Process proc_;
    std::string asked_;
};

// The same command to every player at once, then every answer.
inline void All(const std::vector<Player*>& players, const std::string& command,
                double seconds = 60) {
    for (Player* p : players) p->Ask(command);
    for (Player* p : players) {
        const nlohmann::json j = p->Answer(seconds);
        EXPECT_FALSE(j.contains("error")) << p->nick << ": " << command << " -> " << j.dump();
    }
}

// The server and its players. A test calls StartServer from its SetUp.
class VoiceTable : public ::testing::Test {
  protected:
    // The match runs at `speed` times its pace; a custom room's bots sit
    // down `botWaitSeconds` real seconds after it opens.
    void StartServer(const std::string& name, int speed, int botWaitSeconds, int seed) {
        if (!qvtest::TestVoiceHost::Installed()) GTEST_SKIP() << "murmurd is not installed";
        folder_ = std::filesystem::temp_directory_path() /
                  ("qv-" + name + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        server_ = std::make_unique<Process>(
            QV_BINARY_DIR "/quorvix-devserver",
            std::vector<std::string>{"--port", "0", "--db", (folder_ / "db.sqlite").string(),
                                     "--news-port", "-1", "--voice-port", "0", "--speed",
                                     std::to_string(speed), "--seed", std::to_string(seed),
                                     "--custom-bot-wait", std::to_string(botWaitSeconds)},
            (folder_ / "server.log").string(),
            std::vector<std::string>{"XDG_DATA_HOME=" + (folder_ / "data").string()});
        const auto ready = server_->ReadLine(90);
        ASSERT_TRUE(ready) << "the development server did not start";
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            *ready, m, std::regex(R"(ready on 127\.0\.0\.1:(\d+), voice on 127\.0\.0\.1:(\d+))")))
            << *ready;
        lobbyPort_ = std::stoi(m[1]);
        voicePort_ = std::stoi(m[2]);
    }
    void TearDown() override {
        players_.clear();
        server_.reset();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    Player& Join(const std::string& nick, int toneHz = 0) {
        players_.push_back(std::make_unique<Player>(folder_, nick, lobbyPort_, voicePort_, toneHz));
        return *players_.back();
    }
    // Registers, and opens the custom room options of the game-mode screen.
    static void ToCustomRooms(Player& p) {
        p.Do("until registerPanel 20");
        p.Do("tap registerPanel/SocialLogin/btnSwitchToRegister");
        p.Do("wait 1");
        p.Do("type registerPanel/txtNickName " + p.nick);
        p.Do("tap registerPanel/btnSignIn");
        p.Do("until mainPanel 20");
        p.Do("untiltext mainPanel/txtPlayerName 20 " + p.nick);
        p.Do("pace 1");
        p.Do("tap mainPanel/btnJoin");
        p.Do("until gameModePanel 20");
        p.Do("pace 1.5");
        p.Do("tap gameModePanel/btnLobby");
        p.Do("until " + kCustom + " 10");
    }

    // The host opens a voice room and the guests come in with its code; the
    // code as the host's screen shows it, or empty (a failure is recorded).
    static std::string SitDown(Player& host, const std::vector<Player*>& guests) {
        host.Do("tap " + kCustom + "/btnCreateCustom");
        host.Do("pace 1");
        host.Do("tap gameModePanel/FilterPanel/FilterCustomCreate/btnCreateGame");
        host.Do("until gamePanel/btnCode 20");
        const std::string shown = host.Text("gamePanel/btnCode/txtCode");
        EXPECT_EQ(shown.size(), 6u) << shown;
        if (shown.size() != 6) return "";
        std::string code = shown;
        for (char& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (Player* p : guests) {
            p->Do("tap " + kCustom + "/btnJoinCustom");
            p->Do("type gameModePanel/FilterPanel/FilterCustomJoin/inputRoomCode " + code);
            p->Do("tap gameModePanel/FilterPanel/FilterCustomJoin/btnJoinGame");
        }
        All(guests, "until gamePanel 20");
        return shown;
    }
    // Once the roles are dealt: one player of the night roles and one of the
    // others, or nulls when the deal seats no such pair.
    static std::pair<Player*, Player*> NightAndOutside(const std::vector<Player*>& players) {
        All(players, "untiltext gamePanel/selfLine 90 ·", 120);
        Player* inNight = nullptr;
        Player* outside = nullptr;
        for (Player* p : players) {
            const std::string line = p->Text("gamePanel/selfLine");
            bool night = false;
            for (const char* role : {"Ghost ", "Hand ", "Politician "})
                night = night || line.rfind(role, 0) == 0;
            (night ? inNight : outside) = p;
        }
        return {inNight, outside};
    }

    std::filesystem::path folder_;
    std::unique_ptr<Process> server_;
    std::vector<std::unique_ptr<Player>> players_;
    int lobbyPort_ = 0, voicePort_ = 0;
};

}  // namespace e2e
