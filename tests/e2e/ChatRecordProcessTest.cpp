// The development server's record of a voice table's match, with the table's
// chat: two headless client programs write into the match channel, the one
// of the night roles also into the night channel, and the stored record holds
// the table's lines by seat and in order, and nothing of the night or of the
// presence messages the clients send. The server's listener is never seen by
// the players. Every wait is bounded in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "devserver/Store.h"
#include "replay/Record.h"
#include "tests/e2e/VoiceTable.h"

namespace e2e {
namespace {

class ChatRecordProcesses : public VoiceTable {
  protected:
    // The bots sit down 10 real seconds after the room opens; the match
    // runs at 24 times its pace.
    void SetUp() override { StartServer("chat-record", 24, 10, 4); }
    // The newest record the account sat in, once stored.
    std::optional<replay::Record> RecordOf(const std::string& account) {
        devserver::Store store;
        if (!store.Open((folder_ / "db.sqlite").string())) return std::nullopt;
        const auto list = store.RecordsOf(account);
        if (list.empty()) return std::nullopt;
        const auto bytes = store.RecordFor(account, list.front().id);
        return bytes ? replay::Decode(*bytes, "the stored record") : std::nullopt;
    }
};

TEST_F(ChatRecordProcesses, TheRecordHoldsTheTablesChatAndNothingOfTheNight) {
    Player& host = Join("hana");
    Player& gus = Join("gus1");
    Player& cem = Join("cem1");
    const std::vector<Player*> all{&host, &gus, &cem};
    for (Player* p : all) ToCustomRooms(*p);
    ASSERT_FALSE(SitDown(host, {&gus, &cem}).empty());
    All(all, "pace 4");
    // Before the match: not of its record.
    host.Say("before the deal");

    const auto [inNight, outside] = NightAndOutside(all);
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
