// A cult level bought from the main menu's cult pass bar on the development
// server: the level-up pop-up, the next row for sale at its new price, and
// the bar and the gems as the server left them.
#include "E2E.h"
#include "rewards/PassPanel.h"
#include "rewards/PassRowNew.h"
#include "session/PopUpLevelUpPanel.h"

namespace e2e {
namespace {

class E2EPass : public E2ETest {};

TEST_F(E2EPass, ACultLevelBoughtFromTheBarShowsItsPopUpAndTheNextLevelsPrice) {
    std::string id;
    auto prefs = Account("cultie", &id);
    S().WithStore([&](devserver::Store& s) {
        auto a = s.Load(id);
        ASSERT_TRUE(a);
        a->cultPass = true;
        a->cultLevel = 4;
        ASSERT_TRUE(s.Save(*a));
    });
    auto c = NewClient(prefs);
    ASSERT_TRUE(c->Until([&] { return c->gm->mainPanel->active() && !c->Shown("LoadingScreen"); }));
    EXPECT_EQ(c->Text("mainPanel/cultPassBar/cultPassBar2/txtLv"), "Level 4/30");

    ASSERT_TRUE(c->Ok("tap mainPanel/cultPassBar"));
    auto* pass = c->gm->navigator.Find<PassPanel>();
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(pass); }));
    ASSERT_TRUE(pass->isCultPage);
    EXPECT_EQ(c->Text("passPanel/passRowList/content/4/rowFace/buyAble/txtBuyPrice"), "5");
    ASSERT_TRUE(c->Ok("tap passPanel/passRowList/content/4/rowFace/buyAble"));

    ASSERT_TRUE(c->Until([&] { return c->Shown("popUpCultLevelUpPanel"); }));
    EXPECT_EQ(c->Text("popUpCultLevelUpPanel/box/txtLevel"), "5");
    ASSERT_TRUE(c->Ok("tap popUpCultLevelUpPanel/box/btnClaim"));
    EXPECT_FALSE(c->Shown("popUpCultLevelUpPanel"));
    // The sixth level is the first of the next five: 10 gems.
    ASSERT_TRUE(
        c->Until([&] { return c->Shown("passPanel/passRowList/content/5/rowFace/buyAble"); }));
    EXPECT_EQ(c->Text("passPanel/passRowList/content/5/rowFace/buyAble/txtBuyPrice"), "10");
    // The gems come in the message after the cult pass state.
    EXPECT_TRUE(c->Until([&] { return c->Text("passPanel/txtGem") == "45"; }));

    ASSERT_TRUE(c->Ok("key back"));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->mainPanel); }));
    EXPECT_EQ(c->Text("mainPanel/cultPassBar/cultPassBar2/txtLv"), "Level 5/30");
    auto stored = Load(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->cultLevel, 5);
    EXPECT_EQ(stored->gems, 45);
}

}  // namespace
}  // namespace e2e
