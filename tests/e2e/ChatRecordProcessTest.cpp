// The development server's record of a voice table's match, with the table's
// chat: two headless client programs write into the match channel, the one
// of the night roles also into the night channel, and the stored record holds
// the table's lines by seat and in order, and nothing of the night or of the
// presence messages the clients send. The server's listener is never seen by
// the players. Every wait is bounded in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "devserver/Store.h"
#include "replay/Record.h"
#include "tests/devserver/TestVoiceHost.h"
#include "tests/e2e/Process.h"

namespace e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kChat = "gamePanel/BottomFrameOnline/BottomFrame/ChatView/chatInput";
const std::string kLog =
    "gamePanel/BottomFrameOnline/BottomFrame/ChatView/chatScroll/content/testBottomPanel";
const std::string kCustom = "gameModePanel/FilterPanel/FilterCustom";

// One headless client program and its driver.
class Player {
  public:
    Player(const fs::path& folder, const std::string& nick, int lobbyPort, int voicePort)
        : nick(nick),
          prefs(folder / (nick + ".json")),
          proc_(QV_BINARY_DIR "/quorvix",
                {"--headless", "--prefs", prefs.string(), "--server",
                 "127.0.0.1:" + std::to_string(lobbyPort), "--voice",
                 "127.0.0.1:" + std::to_string(voicePort), "--seed", "1", "--lang", "English"},
                (folder / (nick + ".log")).string()) {}

    void Ask(const std::string& command) {
        asked_ = command;
        ASSERT_TRUE(proc_.Send(command)) << nick << ": " << command;
    }
    json Answer(double seconds = 60) {
        const auto line = proc_.ReadLine(seconds);
        if (!line) {
            ADD_FAILURE() << nick << ": no answer to '" << asked_ << "'";
            return json{{"error", "no answer"}};
        }
        json j = json::parse(*line, nullptr, false);
        if (j.is_discarded()) j = json{{"error", "not JSON: " + *line}};
        return j;
    }
    json Do(const std::string& command, double seconds = 60) {
        Ask(command);
        json j = Answer(seconds);
        EXPECT_FALSE(j.contains("error")) << nick << ": " << command << " -> " << j.dump();
        return j;
    }
    std::string Text(const std::string& path) { return Do("get " + path).value("text", ""); }
    void Say(const std::string& text) {
        Do("type " + kChat + " " + text);
        Do("submit " + kChat);
    }
    std::string Stored(const std::string& key) const {
        std::ifstream in(prefs);
        const json j = json::parse(in, nullptr, false);
        return j.is_object() ? j.value(key, "") : "";
    }

    const std::string nick;
    const fs::path prefs;

  private:
    Process proc_;
    std::string asked_;
};

void All(const std::vector<Player*>& players, const std::string& command, double seconds = 60) {
    for (Player* p : players) p->Ask(command);
    for (Player* p : players) {
        const json j = p->Answer(seconds);
        EXPECT_FALSE(j.contains("error")) << p->nick << ": " << command << " -> " << j.dump();
    }
}

class ChatRecordProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qvtest::TestVoiceHost::Installed()) GTEST_SKIP() << "murmurd is not installed";
        folder_ = fs::temp_directory_path() /
                  ("qv-chat-record-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        // The bots sit down 10 real seconds after the room opens; the match
        // runs at 24 times its pace.
        server_ = std::make_unique<Process>(
            QV_BINARY_DIR "/quorvix-devserver",
            std::vector<std::string>{"--port", "0", "--db", (folder_ / "db.sqlite").string(),
                                     "--news-port", "-1", "--voice-port", "0", "--speed", "24",
                                     "--seed", "4", "--custom-bot-wait", "10"},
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
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    Player& Join(const std::string& nick) {
        players_.push_back(std::make_unique<Player>(folder_, nick, lobbyPort_, voicePort_));
        return *players_.back();
    }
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
    // The newest record the account sat in, once stored.
    std::optional<replay::Record> RecordOf(const std::string& account) {
        devserver::Store store;
        if (!store.Open((folder_ / "db.sqlite").string())) return std::nullopt;
        const auto list = store.RecordsOf(account);
        if (list.empty()) return std::nullopt;
        const auto bytes = store.RecordFor(account, list.front().id);
        return bytes ? replay::Decode(*bytes, "the stored record") : std::nullopt;
    }

    fs::path folder_;
    std::unique_ptr<Process> server_;
    std::vector<std::unique_ptr<Player>> players_;
    int lobbyPort_ = 0, voicePort_ = 0;
};

TEST_F(ChatRecordProcesses, TheRecordHoldsTheTablesChatAndNothingOfTheNight) {
    Player& host = Join("hana");
    Player& gus = Join("gus1");
    Player& cem = Join("cem1");
    const std::vector<Player*> all{&host, &gus, &cem};
    for (Player* p : all) ToCustomRooms(*p);
    host.Do("tap " + kCustom + "/btnCreateCustom");
    host.Do("pace 1");
    host.Do("tap gameModePanel/FilterPanel/FilterCustomCreate/btnCreateGame");
    host.Do("until gamePanel/btnCode 20");
    std::string code = host.Text("gamePanel/btnCode/txtCode");
    ASSERT_EQ(code.size(), 6u) << code;
    for (char& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (Player* p : {&gus, &cem}) {
        p->Do("tap " + kCustom + "/btnJoinCustom");
        p->Do("type gameModePanel/FilterPanel/FilterCustomJoin/inputRoomCode " + code);
        p->Do("tap gameModePanel/FilterPanel/FilterCustomJoin/btnJoinGame");
    }
    All({&gus, &cem}, "until gamePanel 20");
    All(all, "pace 4");
    // Before the match: not of its record.
    host.Say("before the deal");

    All(all, "untiltext gamePanel/selfLine 90 ·", 120);
    auto night = [](Player& p) {
        const std::string line = p.Text("gamePanel/selfLine");
        for (const char* role : {"Ghost ", "Hand ", "Politician "})
            if (line.rfind(role, 0) == 0) return true;
        return false;
    };
    Player* inNight = nullptr;
    Player* outside = nullptr;
    for (Player* p : all) (night(*p) ? inNight : outside) = p;
    ASSERT_TRUE(inNight && outside) << "the deal of this seed no longer seats a night role and "
                                       "another role among the three players: pick another seed";

    // The table talks: markup is text like any other.
    outside->Say("hello <b>table</b> & all");
    All(all, "pace 1");
    inNight->Say("hello from the night role");
    All(all, "pace 1");
    const auto nightFell = [&] {
        for (Player* p : all)
            if (p->Text("gamePanel/midNotice").find("Night falls over the town") ==
                std::string::npos)
                return false;
        return true;
    };
    for (int i = 0; i < 240 && !nightFell(); ++i) All(all, "pace 0.5");
    ASSERT_TRUE(nightFell());
    inNight->Say("a secret of the night");
    All(all, "pace 1");
    EXPECT_NE(inNight->Text(kLog).find("a secret of the night"), std::string::npos);
    EXPECT_EQ(outside->Text(kLog).find("a secret of the night"), std::string::npos);
    // Nobody sees the server's listener: no line of it in any chat.
    for (Player* p : all) EXPECT_EQ(p->Text(kLog).find("qv-record"), std::string::npos);

    // The match runs out; its record is stored.
    std::optional<replay::Record> rec;
    const std::string account = host.Stored("UserID");
    ASSERT_FALSE(account.empty());
    for (int i = 0; i < 400 && !rec; ++i) {
        All(all, "pace 1");
        rec = RecordOf(account);
    }
    ASSERT_TRUE(rec) << "no record of the match";
    const auto seatOf = [&](const Player& p) {
        const auto it = std::find(rec->nicks.begin(), rec->nicks.end(), p.nick);
        return it == rec->nicks.end() ? -1 : static_cast<int>(it - rec->nicks.begin());
    };
    const std::vector<std::pair<int, std::string>> want{
        {seatOf(*outside), "hello <b>table</b> & all"},
        {seatOf(*inNight), "hello from the night role"}};
    ASSERT_EQ(rec->chat.size(), want.size()) << [&] {
        std::string lines;
        for (const auto& l : rec->chat) lines += std::to_string(l.seat) + ": " + l.text + "\n";
        return lines;
    }();
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rec->chat[i].seat, want[i].first) << i;
        EXPECT_EQ(rec->chat[i].text, want[i].second) << i;
    }
    EXPECT_LT(rec->chat[0].ms, rec->chat[1].ms);
    All(all, "quit");
}

}  // namespace
}  // namespace e2e
