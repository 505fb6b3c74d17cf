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
