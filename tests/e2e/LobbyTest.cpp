// The lobby after sign-in: the profile on the main menu and the end of the
// loading screen, as the development server sends them.
#include "E2E.h"
#include "devserver/Nick.h"
#include "session/LoadingScreenPanel.h"

namespace e2e {
namespace {

class E2ELobby : public E2ETest {};

TEST_F(E2ELobby, TheMainMenuShowsTheProfileOnceTheLobbyIsDone) {
    std::string id;
    auto prefs = Account("mira", &id);
    devserver::Account before;
    S().WithStore([&](devserver::Store& s) {
        auto a = s.Load(id);
        ASSERT_TRUE(a);
        a->coins = 1234;
        a->gems = 56;
        a->level = 4;
        a->exp = 100;
        ASSERT_TRUE(s.Save(*a));
        before = *a;
    });
    auto c = NewClient(prefs);

    // The sign-in reply opens the menu under the loading screen ...
    ASSERT_TRUE(c->Until([&] { return c->gm->mainPanel->active(); }));
    EXPECT_TRUE(c->Shown("LoadingScreen"));
    // ... which stays until the last lobby message, LOBBY_DONE.
    ASSERT_TRUE(c->Until([&] { return !c->Shown("LoadingScreen"); }));
    EXPECT_TRUE(c->gm->link.PacketQueue.Empty())
        << "the loading screen went before the lobby was done";

    EXPECT_EQ(c->Text("mainPanel/txtPlayerName"), devserver::NickLong("mira", before.nickQueue));
    EXPECT_EQ(c->gm->account.profile.NickLong, devserver::NickLong("mira", before.nickQueue));
    c->Wait(2.5);  // the numbers count up to their values
    EXPECT_EQ(c->Text("mainPanel/txtCoin"), "1234");
    EXPECT_EQ(c->Text("mainPanel/txtGem"), "56");
    EXPECT_EQ(c->Text("mainPanel/txtPlayerLv"), "4");
    // Level 3 and up asks once for a rating.
    EXPECT_TRUE(c->Shown("popUpRateUs"));
    EXPECT_EQ(c->engine->prefs().GetInt("hasRatedNew", 0), 1);
    // The catalogue and the owned items came too, with the same ids.
    EXPECT_EQ(c->gm->Items.size(), S().GetCatalogue().Items().size());
    ASSERT_FALSE(S().GetCatalogue().Starters().empty());
    EXPECT_EQ(c->gm->OwnedItems.size(), S().GetCatalogue().Starters().size());
}

}  // namespace
}  // namespace e2e
