#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LobbyFixture.h"
#include "session/PopUpLevelUpPanel.h"

using namespace lobbytest;

// Two clients in one process, as a host and a guest are in the end-to-end
// tests: each level-up pop-up plays through its own client's sounds, not
// through whichever client was built last.
TEST(LobbyPopUps, LevelUpSoundsPlayOnTheirOwnClient) {
    Client first;
    Client second;
    struct Case {
        const char* name;
        std::function<void(GameManager&)> levelUp;
        std::string clip;
    };
    const std::vector<Case> cases = {
        {"level", [](GameManager& gm) { gm.popUpLevelUpPanel->LoadLevel(1, 0, 1); }, "levelUp"},
        {"cult", [](GameManager& gm) { gm.popUpCultLevelUpPanel->LoadLevel(1); }, "cultLevelUp"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        first.audio->TakePlayed();
        second.audio->TakePlayed();
        k.levelUp(*first.gm);
        EXPECT_EQ(first.audio->TakePlayed(), std::vector<std::string>{k.clip});
        EXPECT_TRUE(second.audio->TakePlayed().empty());
    }
}

// The experience update of a match never reaches the client (the lobby
// connection is closed meanwhile): the sign-in's profile shows each level
// gained since the last one shown on this phone, once.
TEST(LobbyPopUps, LevelsGainedDuringAMatchShowOnceAtTheNextSignIn) {
    Client c(1, {{"UserID", "acc-1"}, {"UserHash", "secret"}});
    c.Frame();
    PopUpLevelUpPanel& up = *c.gm->popUpLevelUpPanel;
    auto& prefs = c.engine->prefs();
    auto signIn = [&c](int32_t level, int32_t exp, int32_t levelExp) {
        MyInfo m;
        m.level = level;
        m.exp = exp;
        m.levelExp = levelExp;
        c.Feed(m.Build());
    };

    signIn(4, 30, 120);  // the first on this phone: no pop-up for the past
    EXPECT_FALSE(up.active());
    EXPECT_EQ(prefs.GetInt("LevelShown_acc-1", -1), 4);
    EXPECT_EQ(up.ShownKey().find("secret"), std::string::npos);

    signIn(6, 10, 200);  // after a match that gave two levels
    ASSERT_TRUE(up.active());
    EXPECT_EQ(up.Level, 5);
    EXPECT_NEAR(up.sliderLevel->fillAmount, 0.25f, 0.05f);  // from where it was: 30 of 120
    up.Claim();
    EXPECT_EQ(up.Level, 6);
    up.Claim();
    EXPECT_FALSE(up.active());
    EXPECT_EQ(prefs.GetInt("LevelShown_acc-1", -1), 6);
    signIn(6, 50, 200);  // the next sign-in: nothing again
    EXPECT_FALSE(up.active());

    // An update in the lobby shows at once, and the sign-in after it does not repeat it.
    c.Feed(protocol::Encode(protocol::lobby::Exp{.level = 7, .exp = 0, .levelExp = 250}));
    ASSERT_TRUE(up.active());
    EXPECT_EQ(up.Level, 7);
    up.Claim();
    signIn(7, 0, 250);
    EXPECT_FALSE(up.active());

    // The client restarted after a match: the bar starts empty; the level
    // shown is kept per account, so another account starts afresh.
    Client again(1, {{"UserID", "acc-1"}, {"UserHash", "secret"}});
    again.Frame();
    again.engine->prefs().SetInt("LevelShown_acc-1", 7);
    MyInfo later;
    later.level = 8;
    again.Feed(later.Build());
    ASSERT_TRUE(again.gm->popUpLevelUpPanel->active());
    EXPECT_EQ(again.gm->popUpLevelUpPanel->Level, 8);
    EXPECT_NEAR(again.gm->popUpLevelUpPanel->sliderLevel->fillAmount, 0.0f, 0.05f);
    Client other(1, {{"UserID", "acc-2"}, {"UserHash", "other"}});
    other.Frame();
    other.engine->prefs().SetInt("LevelShown_acc-1", 2);
    other.Feed(later.Build());
    EXPECT_FALSE(other.gm->popUpLevelUpPanel->active());
    EXPECT_EQ(other.engine->prefs().GetInt("LevelShown_acc-2", -1), 8);
}
