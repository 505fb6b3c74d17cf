// Room requests the server refuses, and the stake boundary both sides must
// agree on: the client's option lists name the server's stakes by index.
#include "E2E.h"
#include "session/GameModePanel.h"
#include "ui/PopUpNoticePanel.h"

namespace e2e {
namespace {

class E2ERoomRequest : public E2ETest {};

TEST_F(E2ERoomRequest, RefusalsShowTheirNoticeAndAnExactStakeIsAccepted) {
    struct Case {
        const char* name;
        const char* mode;    // the game-mode button
        const char* filter;  // its option panel
        const char* send;    // the request button in it
        // Counts taps on the next button from the list's first entry, so 0 leaves the list where
        // it opens. The custom join case never reads it.
        int option;          // stake index
        int coins;
        int level;
        const char* notice;  // text key; none: the request is granted
    };
    // The two normal rows test both sides of the check: index 3 with 499 coins must be refused,
    // while index 2 with exactly 250 must be granted, so a balance equal to the stake is enough.
    const Case cases[] = {
        {"normal stake above the balance", "btnNormal", "FilterNormal", "btnFindGame", 3, 499, 1,
         "IDS_NOTENOUGHCOIN"},
        {"normal stake equal to the balance", "btnNormal", "FilterNormal", "btnFindGame", 2, 250, 1,
         nullptr},
        {"ranked stake above the balance", "btnRanked", "FilterRanked", "btnFindRankedGame", 0, 99,
         15, "IDS_NOTENOUGHCOIN"},
        {"custom room code nobody made", "btnLobby", "FilterCustomJoin", "btnJoinGame", 0, 1000, 1,
         "IDS_ROOMISNOTEXIST"},
    };
    // All cases run against one server and one database, so the counter gives each its own nick,
    // room0 to room3.
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string id;
        auto prefs = Account("room" + std::to_string(n++), &id);
        // Account() always starts with 1000 coins, so the case's balance and level are stored
        // before the client signs in and receives its profile.
        S().WithStore([&](devserver::Store& s) {
            auto a = s.Load(id);
            a->coins = k.coins;
            a->level = k.level;
            s.Save(*a);
        });
        auto c = NewClient(prefs);
        ASSERT_TRUE(
            c->Until([&] { return c->OnScreen(c->gm->mainPanel) && !c->Shown("LoadingScreen"); }));
        c->Wait(0.5);
        ASSERT_TRUE(c->Ok("tap mainPanel/btnJoin"));
        ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->gameModePanel); }));
        c->Wait(1);
        ASSERT_TRUE(c->Ok(std::string("tap gameModePanel/") + k.mode));
        const std::string filter = std::string("gameModePanel/FilterPanel/") + k.filter;
        // Joining by code sits one panel deeper: btnLobby leads to FilterCustom, whose join button
        // is tapped before a code can be typed.
        if (std::string(k.filter) == "FilterCustomJoin") {
            ASSERT_TRUE(c->Ok("tap gameModePanel/FilterPanel/FilterCustom/btnJoinCustom"));
            ASSERT_TRUE(c->Ok("type " + filter + "/inputRoomCode ZZZZZZ"));
        } else {
            for (int i = 0; i < k.option; ++i)
                ASSERT_TRUE(c->Ok("tap " + filter + "/options/btnNext"));
            c->Wait(1);  // the list settles on the entry
        }
        ASSERT_TRUE(c->Shown(filter));
        ASSERT_TRUE(c->Ok("tap " + filter + "/" + k.send));
        if (k.notice) {
            const std::string want = c->gm->GetText(k.notice);
            // Waits for the text as well as the panel, so a different notice doesn't pass; on a
            // timeout the failure prints the text that was there.
            ASSERT_TRUE(c->Until([&] {
                return c->Shown("popUpNoticePanel") &&
                       c->gm->popUpNoticePanel->NoticeText->text == want;
            })) << c->Text("popUpNoticePanel/NoticeText");
            // A refusal leaves the player on the mode panel with the lobby connection open and no
            // game connection.
            EXPECT_TRUE(c->OnScreen(c->gm->gameModePanel));
            EXPECT_TRUE(c->gm->link.ServerLobby->IsConnected());
            EXPECT_FALSE(c->gm->link.ServerGame && c->gm->link.ServerGame->IsConnected());
        } else {
            ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->navigator.Panel<GamePanel>()); }));
        }
    }
}

}  // namespace
}  // namespace e2e
