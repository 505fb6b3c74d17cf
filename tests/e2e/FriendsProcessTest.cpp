// Two players, each a program of its own, and the development server as a
// third: a friend request waiting for one of them is accepted from the
// friends list, both lists then show the other online, and an invitation
// from the other's custom room brings the first to that table. The accounts
// and the request are in the server's database before it starts, as a
// request made at an earlier table would be.
//
// Every wait is bounded in real time: the programs talk through a real
// server, so the clients pace their frames to it (`until`, `untiltext`).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "devserver/Store.h"
#include "tests/e2e/Process.h"

namespace e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kCustom = "gameModePanel/FilterPanel/FilterCustom";
const std::string kRow = "popUpFriendsPanel/box/friendList/content/0";

// One headless client program signed in with a stored account.
class Player {
  public:
    Player(const fs::path& folder, const std::string& nick, int lobbyPort)
        : nick(nick),
          proc_(QV_BINARY_DIR "/quorvix",
                {"--headless", "--prefs", (folder / (nick + ".json")).string(), "--server",
                 "127.0.0.1:" + std::to_string(lobbyPort), "--voice", "127.0.0.1:1", "--seed", "1",
                 "--lang", "English"},
                (folder / (nick + ".log")).string()) {}

    json Do(const std::string& command, double seconds = 60) {
        json j = json{{"error", "no answer"}};
        if (proc_.Send(command)) {
            if (const auto line = proc_.ReadLine(seconds)) {
                j = json::parse(*line, nullptr, false);
                if (j.is_discarded()) j = json{{"error", "not JSON: " + *line}};
            }
        }
        EXPECT_FALSE(j.contains("error")) << nick << ": " << command << " -> " << j.dump();
        return j;
    }
    std::string Text(const std::string& path) { return Do("get " + path).value("text", ""); }

    const std::string nick;

  private:
    Process proc_;
};

class FriendProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("qv-friend-processes-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        const std::string db = (folder_ / "db.sqlite").string();
        {
            devserver::Store store;
            ASSERT_TRUE(store.Open(db)) << store.Error();
            for (const char* nick : {"hana", "gus1"}) {
                devserver::Account a;
                a.nick = nick;
                const std::string secret = std::string("process-secret-") + nick;
                ASSERT_TRUE(store.CreateAccount(a, secret)) << store.Error();
                ids_.push_back(a.id);
                std::ofstream(folder_ / (std::string(nick) + ".json"))
                    << json{{"UserID", a.id}, {"UserHash", secret}}.dump();
            }
            ASSERT_TRUE(store.AddRequest(ids_[0], ids_[1])) << "hana asks gus";
        }
        server_ = std::make_unique<Process>(
            QV_BINARY_DIR "/quorvix-devserver",
            std::vector<std::string>{"--port", "0", "--db", db, "--news-port", "-1", "--no-voice",
                                     "--custom-bot-wait", "3600"},
            (folder_ / "server.log").string());
        const auto ready = server_->ReadLine(60);
        ASSERT_TRUE(ready) << "the development server did not start";
        std::smatch m;
        ASSERT_TRUE(std::regex_search(*ready, m, std::regex(R"(ready on 127\.0\.0\.1:(\d+))")))
            << *ready;
        lobbyPort_ = std::stoi(m[1]);
    }
    void TearDown() override {
        players_.clear();
        server_.reset();
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }

    Player& SignIn(const std::string& nick) {
        players_.push_back(std::make_unique<Player>(folder_, nick, lobbyPort_));
        Player& p = *players_.back();
        p.Do("untiltext mainPanel/txtPlayerName 30 " + nick);
        p.Do("pace 1");
        return p;
    }

    fs::path folder_;
    std::vector<std::string> ids_;
    std::unique_ptr<Process> server_;
    std::vector<std::unique_ptr<Player>> players_;
    int lobbyPort_ = 0;
};

TEST_F(FriendProcesses, ARequestAcceptedShowsBothOnlineAndAnInvitationSeatsTheFriend) {
    Player& hana = SignIn("hana");
    Player& gus = SignIn("gus1");

    // Gus finds the request in his list and accepts it there.
    gus.Do("tap mainPanel/btnFriends");
    gus.Do("until " + kRow + "/RequestBar 20");
    EXPECT_NE(gus.Text(kRow + "/txtNick").find("hana"), std::string::npos);
    gus.Do("tap " + kRow + "/RequestBar/btnAccept");
    // The list that comes back shows hana as a friend, online.
    gus.Do("untiltext " + kRow + "/txtStatus 20 Online");
    EXPECT_FALSE(gus.Do("get " + kRow + "/RequestBar").value("activeInTree", true));

    hana.Do("tap mainPanel/btnFriends");
    hana.Do("untiltext " + kRow + "/txtStatus 20 Online");
    EXPECT_NE(hana.Text(kRow + "/txtNick").find("gus1"), std::string::npos);
    hana.Do("tap popUpFriendsPanel/box/btnClose");

    // Hana opens a custom room and invites gus from its list.
    hana.Do("tap mainPanel/btnJoin");
    hana.Do("until gameModePanel 20");
    hana.Do("pace 1.5");
    hana.Do("tap gameModePanel/btnLobby");
    hana.Do("until " + kCustom + " 10");
    hana.Do("tap " + kCustom + "/btnCreateCustom");
    hana.Do("pace 1");
    hana.Do("tap gameModePanel/FilterPanel/FilterCustomCreate/btnCreateGame");
    hana.Do("until gamePanel/btnInvite 20");
    hana.Do("pace 1");
    const std::string code = hana.Text("gamePanel/btnCode/txtCode");
    ASSERT_EQ(code.size(), 6u) << code;
    hana.Do("tap gamePanel/btnInvite");
    hana.Do("until " + kRow + "/btnInvite 20");
    hana.Do("tap " + kRow + "/btnInvite");
    EXPECT_EQ(hana.Text(kRow + "/txtStatus"), "Invitation sent");

    // The invitation comes up over gus's menu and takes him to that table.
    gus.Do("until popUpInviteGamePanel 20");
    EXPECT_NE(gus.Text("popUpInviteGamePanel/box/txtInvite").find("hana"), std::string::npos);
    gus.Do("tap popUpInviteGamePanel/box/btnAcceptInvitation");
    gus.Do("untiltext gamePanel/btnCode/txtCode 30 " + code);
    EXPECT_FALSE(gus.Do("get popUpFriendsPanel").value("activeInTree", true))
        << "the menu's list does not follow him to the table";
    hana.Do("untiltext gamePanel/players 30 gus1");

    hana.Do("quit");
    gus.Do("quit");
}

}  // namespace
}  // namespace e2e
