/*
 * Checks how the main menu shows the account and where its buttons lead. The counter tests feed
 * balances or levels and step the client's clock, because labels and bars move towards a new value
 * over about two seconds. The mask tests follow the one model kept under maskTemp through
 * equipping, previewing and opening the menu. The button tests open the menu, let the transition
 * finish and then click; one of them talks to a fake lobby server over a real connection.
 */
#include <gtest/gtest.h>

#include <set>

#include "LobbyFixture.h"
#include "session/FakeServer.h"
#include "session/GameModePanel.h"
#include "session/MainPanel.h"
#include "ui/PopUpNoticePanel.h"

using namespace lobbytest;

namespace {
// Reads the number a label shows at this moment. std::stoi throws on text that does not begin with
// a number, so an empty label fails the test.
int Shown(const ui::Text* t) {
    return std::stoi(t->text);
}
}  // namespace

TEST(MainPanelCounters, CoinsCountInWholeNumbersOverTwoSeconds) {
    Client c;
    c.Feed(Ints(Define::LOBBY_COIN, {100}));
    // Slightly longer than the count itself, so the next update starts from a settled 100.
    c.Wait(2.1);
    ASSERT_EQ(c.gm->mainPanel->txtCoin->text, "100");

    c.Feed(Ints(Define::LOBBY_COIN, {250}));
    std::set<int> seen;
    int last = 100;
    const double end = c.engine->clock().Time() + 2.0;
    // The time is tested before each frame, so the last frame lands on or after the two-second
    // mark and the final value can be expected to be exactly 250.
    while (c.engine->clock().Time() < end) {
        c.Frame();
        const int v = Shown(c.gm->mainPanel->txtCoin);
        // The label may stand still between frames but must not run backwards on its way up.
        EXPECT_GE(v, last);
        last = v;
        seen.insert(v);
    }
    EXPECT_EQ(last, 250);
    EXPECT_GT(seen.size(), 20u);  // it counts, it does not jump
    // Linear: half way through it shows about half the change.
    c.Feed(Ints(Define::LOBBY_GEM, {200}));
    // Gems go from 0 to 200, so half of the two seconds gives about 100; the margin of 3 allows
    // for the frame that is read.
    c.Wait(1.0);
    EXPECT_NEAR(Shown(c.gm->mainPanel->txtGem), 100, 3);
}

TEST(MainPanelCounters, ASecondUpdateCountsOnFromTheShownValue) {
    Client c;
    c.Feed(Ints(Define::LOBBY_EXP, {0, 0, 100}));
    c.gm->mainPanel->SetLevel(100);
    // Half of the way from 0 to 100, which should show about 50.
    c.Wait(1.0);
    const int mid = Shown(c.gm->mainPanel->txtPlayerLv);
    ASSERT_GT(mid, 40);
    ASSERT_LT(mid, 60);
    // Turns the count round while it is running. It has to go on from the value on the label: a
    // restart from 100 would break the upper bound below, and a jump to 0 the lower one.
    c.gm->mainPanel->SetLevel(0);
    c.Frame();
    EXPECT_LE(Shown(c.gm->mainPanel->txtPlayerLv), mid);
    EXPECT_GT(Shown(c.gm->mainPanel->txtPlayerLv), mid - 3);
    c.Wait(2.0);
    EXPECT_EQ(c.gm->mainPanel->txtPlayerLv->text, "0");
}

TEST(MainPanelCounters, LevelBarFillsToTheProfileShare) {
    Client c;
    c.Feed(Ints(Define::LOBBY_EXP, {0, 75, 100}));
    c.Wait(2.0);
    EXPECT_FLOAT_EQ(c.gm->mainPanel->sliderLevel->fillAmount, 0.75f);
    // A level that needs no experience shows an empty bar.
    c.Feed(Ints(Define::LOBBY_EXP, {0, 75, 0}));
    c.Wait(2.0);
    // With 0 needed there is no share to compute, so the bar has to be empty instead of dividing
    // by zero.
    EXPECT_FLOAT_EQ(c.gm->mainPanel->sliderLevel->fillAmount, 0.0f);
}

TEST(MainPanelMask, PlacingTwiceLeavesOneModel) {
    Client c;
    MainPanel& m = *c.gm->mainPanel;
    m.Set3DMask(2);
    m.Set3DMask(3);
    // The second mask has to replace the first model, not be added beside it.
    ASSERT_EQ(m.maskTemp->children().size(), 1u);
    EXPECT_EQ(m.tmpMask->sprite, c.gm->tables.MaskAt(3)->Texture);
    // The idle animation turns it.
    c.Wait(0.7);
    EXPECT_NE(m.tmpMask->rotation, -6.0f);
    m.Set3DMask(12);  // the content has twelve masks, 0 to 11
    EXPECT_TRUE(m.maskTemp->children().empty());
    EXPECT_EQ(m.tmpMask, nullptr);
}

TEST(MainPanelMask, ShopPreviewTurnsToAndFro) {
    Client c;
    MainPanel& m = *c.gm->mainPanel;
    m.Set3DMaskProduct(1);
    ASSERT_NE(m.tmpMask, nullptr);
    // A first second of waiting and two of turning bring the model to 45 degrees. Four more take
    // it through to -45, and another two back to 0, which ends a round after nine seconds.
    c.Wait(1.0 + 2.0);
    EXPECT_NEAR(m.tmpMask->rotation, 45, 1);
    c.Wait(4.0);
    EXPECT_NEAR(m.tmpMask->rotation, -45, 1);
    c.Wait(2.0);
    EXPECT_NEAR(m.tmpMask->rotation, 0, 1);
    // The new round begins with its one-second wait again, so after two seconds the model is part
    // of the way to 45; 10 is a loose lower limit.
    c.Wait(1.0 + 1.0);  // forever: the next round has begun
    EXPECT_GT(m.tmpMask->rotation, 10);
    // Placing a mask normally has to end the endless preview turn as well as replace the model.
    m.Set3DMask(1);
    EXPECT_FALSE(m.tweenProduct3D);
    EXPECT_EQ(m.maskTemp->children().size(), 1u);
}

TEST(MainPanelMask, ShowingTheMenuPlacesTheEquippedMaskAndStartsTheMusic) {
    Client c;
    MyInfo info;
    info.mask = 4;
    c.Feed(info.Build());
    // A mask other than the equipped one is put up first, so mask 4 can only come back through
    // opening the menu.
    c.gm->mainPanel->Set3DMask(0);
    c.gm->navigator.OpenPanel(c.gm->mainPanel, false);
    EXPECT_EQ(c.gm->mainPanel->tmpMask->sprite, c.gm->tables.MaskAt(4)->Texture);
    EXPECT_TRUE(c.gm->maskInScene->active());
    EXPECT_TRUE(c.gm->sounds.audioSource.IsPlaying());
}

TEST(MainPanelButtons, JoinOpensTheGameModeScreenOrTheTutorialPopUp) {
    Client c;
    c.Frame();
    c.gm->navigator.OpenPanel(c.gm->mainPanel, false);
    // Gives the change of screen time to finish before the next click; the waits after each click
    // do the same.
    c.Wait(0.3);
    c.gm->mainPanel->btnJoin->Click();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->gameModePanel));

    c.gm->navigator.OpenPanel(c.gm->mainPanel, true);
    c.Wait(0.3);
    // The same button now has to stay on the menu and open the tutorial pop-up, which is a child
    // of the menu panel.
    c.gm->account.profile.isTutorialNeed = true;
    c.gm->mainPanel->btnJoin->Click();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->mainPanel));
    EXPECT_TRUE(c.ActiveInTree("mainPanel/popUpTutorial"));
}

TEST(MainPanelButtons, TheBackKeyOnTheMenuChangesNothing) {
    Client c;
    c.Frame();
    c.gm->navigator.OpenPanel(c.gm->mainPanel, false);
    c.Wait(0.3);
    c.engine->PressBack();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->mainPanel));
    // The panel must not have been moved aside either, which the current panel alone would not
    // reveal.
    EXPECT_FLOAT_EQ(c.gm->mainPanel->position.x, 0.0f);
    EXPECT_FALSE(c.NoticeShown());
}

// Every button of the main menu now leads somewhere: none answers with the
// navigator's "Not Ready Yet" for a screen nobody registered.
TEST(MainPanelButtons, NoButtonLeadsToAScreenThatIsNotThere) {
    for (const char* name :
         {"btnSettings", "btnProfile", "btnShop", "btnFriends", "btnHowTo", "btnInfo", "btnQuest",
          "btnDailyReward", "btnReward", "btnWheel", "btnPassLevel", "cultPassBar", "btnNews"}) {
        SCOPED_TRACE(name);
        // A fresh client for each button, so a screen or notice opened by one cannot affect the
        // next.
        Client c;
        c.Frame();
        c.gm->navigator.OpenPanel(c.gm->mainPanel, false);
        c.Wait(0.3);
        auto* b = c.Find<ui::Button>(std::string("mainPanel/") + name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->Click());
        c.Wait(0.3);
        // A button may answer with a notice of its own; only the navigator's text for an
        // unregistered screen is a failure.
        if (c.NoticeShown()) {
            EXPECT_NE(c.Notice(), "Not Ready Yet");
        }
    }
}

TEST(MainPanelButtons, FriendsAsksTheLobbyForTheList) {
    qvtest::FakeServer lobby;
    Client c(lobby.port());
    c.Frame();
    // The click needs an open lobby connection, so the client connects first and the server
    // confirms it before the button is used.
    ASSERT_TRUE(c.gm->link.Lobby().Connect());
    ASSERT_TRUE(lobby.WaitConnections(1));
    c.gm->mainPanel->FriendsClick();
    ASSERT_TRUE(lobby.WaitFrames(0, 1));
    // The second byte, 5, is the sub-code of the friend list, the same one the reply uses.
    EXPECT_EQ(lobby.Frames(0).back(), (std::vector<uint8_t>{2, 5, 1}));
    EXPECT_FALSE(c.NoticeShown());
    // The list that comes back opens the friends pop-up.
    lobby.Send(0, protocol::Encode(protocol::lobby::Friends{}));
    // The reply arrives over the network, so the test waits until it is queued and then runs
    // frames to have it handled. An empty list opens the pop-up too.
    ASSERT_TRUE(c.WaitQueued(1));
    c.Frames(2);
    EXPECT_TRUE(c.ActiveInTree("popUpFriendsPanel"));
}

TEST(MainPanelCounters, EachBalanceHasItsPictureBesideItWithoutCoveringAnything) {
    Client c;
    c.Frame();
    c.gm->navigator.OpenPanel(c.gm->mainPanel, false);
    c.Wait(0.3);
    MainPanel& m = *c.gm->mainPanel;
    // The comparisons are strict, so rectangles that only share an edge do not overlap: one ending
    // at x = 10 and one starting there are fine.
    auto overlaps = [](const ui::Rect& a, const ui::Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    const std::pair<const char*, ui::Text*> balances[] = {{"iconCoin", m.txtCoin},
                                                          {"iconGem", m.txtGem}};
    for (const auto& [sprite, label] : balances) {
        SCOPED_TRACE(sprite);
        const ui::Image* icon = nullptr;
        // The picture is looked up by its sprite among the direct children of the menu, so one
        // nested deeper would not be found.
        for (const auto& child : m.children())
            if (child->kind() == ui::Kind::Image &&
                static_cast<const ui::Image*>(child.get())->sprite == sprite)
                icon = static_cast<const ui::Image*>(child.get());
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->ActiveInTree());
        const ui::Rect r = icon->WorldRect();
        const ui::Rect t = label->WorldRect();
        // On the label's line, just left of it.
        EXPECT_LT(r.y, t.y + t.h / 2);
        EXPECT_GT(r.y + r.h, t.y + t.h / 2);
        // The right edge must lie at or before the label's start and less than 100 units from it:
        // for a label starting at 500, above 400 and up to 500.
        EXPECT_LE(r.x + r.w, t.x);
        EXPECT_GT(r.x + r.w, t.x - 100);
        for (const auto& other : m.children()) {
            // The picture itself would overlap itself, and hidden children cover nothing.
            // Stretched children are left out as well; the remaining ones, labels included, must
            // keep clear of it.
            if (other.get() == icon || !other->ActiveInTree() || other->stretch) continue;
            EXPECT_FALSE(overlaps(r, other->WorldRect())) << other->name();
        }
    }
}
