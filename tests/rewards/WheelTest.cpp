// The reward wheel against the lobby's answers, and the main menu's reward
// button with the cool-down the two share.
#include <cmath>

#include "RewardsFixture.h"
#include "session/RewardCooldown.h"

namespace rewardstest {
namespace {

constexpr const char* kUser = "a1b2c3d4-0000-4000-8000-000000000001";

TEST(WheelSpin, EachSegmentTurnsTheRingToItsAngleAndOnlyThenCanBeCollected) {
    struct Case {
        int segment;
        float angle;
        double seconds;
    };
    const Case cases[] = {{0, -720, 5.0}, {4, -864, 5.4}, {9, -1044, 5.9}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.segment);
        Client c;
        c.Multiplier(1);
        c.OpenWheel();
        WheelAds& w = c.Wheel();
        ASSERT_TRUE(w.wheelMid->interactable);
        ASSERT_TRUE(w.wheelMid->Click());
        EXPECT_FALSE(w.wheelMid->interactable);
        EXPECT_FALSE(w.btnDoubleReward->interactable);

        c.SpinResult(k.segment);
        c.Multiplier(0);  // the server spends the multiplier with the spin
        c.Wait(k.seconds - 0.2);
        EXPECT_FALSE(w.btnGetReward->interactable) << "usable before the ring stopped";
        c.Wait(0.3);
        EXPECT_FLOAT_EQ(w.wheelCircle->rotation, k.angle);
        EXPECT_FLOAT_EQ(w.rewardBar->rotation, k.angle);
        EXPECT_TRUE(w.btnGetReward->interactable);
        EXPECT_EQ(
            w.txtPrize->text,
            "You won " + std::to_string(WheelAds::kPrizes[std::size_t(k.segment)]) + " coins x1");
        // Collecting puts the wheel back to "advertisement first" and closes it.
        ASSERT_TRUE(w.btnGetReward->Click());
        c.Wait(1);
        EXPECT_FALSE(w.ActiveInTree());
        EXPECT_FALSE(w.wheelMid->interactable);
        EXPECT_TRUE(w.btnDoubleReward->interactable);
    }
}

TEST(WheelSpin, AResultThatComesWhileTheWheelOpensIsNotTurnedFurther) {
    Client c;
    c.Multiplier(1);
    c.gm->navigator.ShowPopUp<WheelAds>();
    c.Frame();
    WheelAds& w = c.Wheel();
    ASSERT_TRUE(w.wheelMid->Click());
    c.SpinResult(7);  // before the hub and the pointer have come in
    c.Wait(8);
    EXPECT_FLOAT_EQ(w.wheelCircle->rotation, WheelAds::SpinAngle(7));
    EXPECT_TRUE(w.btnGetReward->interactable);
}

TEST(WheelSpin, ASpinStartsTheMenusCountdownFromFifteenMinutes) {
    Client c;
    c.Multiplier(2);
    c.OpenWheel();
    c.SpinResult(3);
    EXPECT_FALSE(c.engine->prefs().GetString("NextWatchTime").empty());
    MainPanel& menu = *c.gm->mainPanel;
    EXPECT_FALSE(menu.btnReward->interactable);
    EXPECT_TRUE(menu.txtRewardTime->active());
    EXPECT_EQ(menu.txtRewardTime->text, "15:00");
    c.Wait(61);
    EXPECT_EQ(menu.txtRewardTime->text, "13:59");
}

TEST(WheelSpin, BadOrLateResultsTurnNothing) {
    Client c;
    c.Multiplier(1);
    c.OpenWheel();
    WheelAds& w = c.Wheel();
    c.Wait(2);
    const float idle = w.wheelCircle->rotation;
    c.SpinResult(10);  // off the wheel
    EXPECT_EQ(c.LogsWith("segment 10 is not on the wheel"), 1);
    EXPECT_TRUE(c.engine->prefs().GetString("NextWatchTime").empty());
    EXPECT_LT(w.wheelCircle->rotation, idle);  // still idling, not spun
    EXPECT_GT(w.wheelCircle->rotation, -360.0f);

    // A result for a wheel the player has closed only changes the balance
    // (which comes as its own message).
    w.ClosePanel();
    c.Wait(1);
    ASSERT_FALSE(w.ActiveInTree());
    c.SpinResult(2);
    EXPECT_EQ(c.LogsWith("came while the wheel was closed"), 1);
    EXPECT_TRUE(c.engine->prefs().GetString("NextWatchTime").empty());
    EXPECT_NE(w.wheelCircle->rotation, WheelAds::SpinAngle(2));
}

TEST(WheelMultiplier, TheNeedleAndTheButtonsFollowTheServersMultiplier) {
    struct Case {
        int sent;
        float needle;
        bool doubleShown, spin;
        int logs;  // lines about an out-of-range value
    };
    const Case cases[] = {
        {0, -50, true, false, 0},  {1, 0, true, true, 0},     {2, 12.5f, true, true, 0},
        {3, 27.5f, true, true, 0}, {4, 42.5f, true, true, 0}, {5, 60, false, true, 0},
        {200, 60, false, true, 1},  // clamped to five
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sent);
        Client c;
        c.OpenWheel();
        c.Multiplier(k.sent);
        WheelAds& w = c.Wheel();
        EXPECT_FALSE(w.btnGetReward->interactable);
        c.Wait(1.1);
        EXPECT_FLOAT_EQ(w.wheelMultiplier->rotation, k.needle);
        EXPECT_EQ(w.btnDoubleReward->active(), k.doubleShown);
        EXPECT_EQ(w.btnDoubleReward->interactable, k.doubleShown);
        EXPECT_EQ(w.wheelMid->interactable, k.spin);
        EXPECT_EQ(c.LogsWith("is over 5"), k.logs);
    }
    // Called with anything else it leaves the needle and takes every button away.
    Client c;
    c.Multiplier(3);
    c.OpenWheel();
    WheelAds& w = c.Wheel();
    w.ChangeMultiplier(6);
    c.Wait(1.1);
    EXPECT_FLOAT_EQ(w.wheelMultiplier->rotation, 27.5f);
    EXPECT_FALSE(w.btnGetReward->interactable);
    EXPECT_FALSE(w.btnDoubleReward->interactable);
    EXPECT_FALSE(w.wheelMid->interactable);
}

TEST(WheelMultiplier, AMultiplierThatComesWhileTheWheelIsClosedIsTheOneItOpensWith) {
    Client c;
    c.Multiplier(4);
    c.OpenWheel();
    c.Wait(1);
    EXPECT_FLOAT_EQ(c.Wheel().wheelMultiplier->rotation, 42.5f);
    EXPECT_TRUE(c.Wheel().wheelMid->interactable);
}

TEST(WheelAds, TheDoubleButtonShowsAnAdvertisementForTheWheel) {
    Client c;
    c.ads->holdLoads = true;  // the first one has loaded; the next ones wait
    c.OpenWheel();
    WheelAds& w = c.Wheel();
    // Loaded at start: shown at once with the account and the placement.
    ASSERT_TRUE(w.btnDoubleReward->Click());
    ASSERT_EQ(c.ads->shown.size(), 1u);
    EXPECT_EQ(c.ads->shown.back(), (engine::AdVerification{kUser, "wheel"}));
    // The client credits nothing: only the server's multiplier moves the needle.
    c.Wait(1.1);
    EXPECT_FLOAT_EQ(w.wheelMultiplier->rotation, -50);
    EXPECT_FALSE(w.wheelMid->interactable);
    c.Multiplier(1);
    c.Wait(1.1);
    EXPECT_FLOAT_EQ(w.wheelMultiplier->rotation, 0);
    EXPECT_TRUE(w.wheelMid->interactable);

    // Not loaded yet: it is shown, with this tap's data, once it has loaded.
    c.Frames(2);  // the closed one is replaced, and the new one waits
    ASSERT_TRUE(w.btnDoubleReward->Click());
    EXPECT_EQ(c.ads->shown.size(), 1u);
    c.ads->FinishLoads(true);
    ASSERT_EQ(c.ads->shown.size(), 2u);
    EXPECT_EQ(c.ads->shown.back(), (engine::AdVerification{kUser, "wheel"}));
}

TEST(WheelAds, AnAdvertisementClosedEarlyChangesNothing) {
    Client c;
    c.ads->closeOnShow = false;
    c.Multiplier(2);
    c.OpenWheel();
    WheelAds& w = c.Wheel();
    ASSERT_TRUE(w.btnDoubleReward->Click());
    c.Wait(1);
    c.ads->CloseShown();  // no multiplier follows: the server was not told
    c.Wait(1.1);
    EXPECT_FLOAT_EQ(w.wheelMultiplier->rotation, 12.5f);
    EXPECT_TRUE(w.wheelMid->interactable);
    EXPECT_TRUE(w.btnDoubleReward->interactable);
    EXPECT_TRUE(w.ActiveInTree());
}

TEST(WheelAds, AFailedLoadClosesAWheelThatCannotSpinOnceTheNoticeIsClosed) {
    for (const int multiplier : {0, 1}) {
        SCOPED_TRACE(multiplier);
        Client c;
        c.ads->holdLoads = true;
        c.Multiplier(multiplier);
        c.OpenWheel();
        // The advertisement after the one watched does not load.
        ASSERT_TRUE(c.Wheel().btnDoubleReward->Click());
        c.Frames(2);
        c.ads->FinishLoads(false);
        c.Frame();
        ASSERT_TRUE(c.NoticeShown());
        c.gm->popUpNoticePanel->Close();
        c.Wait(1);
        // Waiting for an advertisement that will not come, it closes; one
        // that can still spin stays.
        EXPECT_EQ(c.Wheel().ActiveInTree(), multiplier > 0);
    }
}

TEST(RewardButton, TheMenusAdvertisementHasNoPlacementAndStartsTheCooldown) {
    Client c;
    MainPanel& menu = *c.gm->mainPanel;
    c.gm->navigator.OpenPanel(&menu, false);
    c.Wait(0.3);
    ASSERT_TRUE(menu.btnReward->interactable);
    ASSERT_TRUE(menu.btnReward->Click());
    ASSERT_EQ(c.ads->shown.size(), 1u);
    EXPECT_EQ(c.ads->shown.back(), (engine::AdVerification{kUser, ""}));
    EXPECT_FALSE(menu.btnReward->interactable);
    EXPECT_FALSE(menu.btnReward->Find("label")->active());
    EXPECT_EQ(menu.txtRewardTime->text, "15:00");
    c.Wait(1);
    EXPECT_EQ(menu.txtRewardTime->text, "14:59");
    c.Wait(899.5);
    EXPECT_TRUE(menu.btnReward->interactable);
    EXPECT_TRUE(menu.btnReward->Find("label")->active());
    EXPECT_FALSE(menu.txtRewardTime->active());
}

TEST(RewardButton, TheStoredEndDecidesAtTheNextLook) {
    struct Case {
        const char* name;
        std::int64_t endFromNowMs;  // 0: nothing stored
        const char* stored;         // a text of its own, else the end's
        bool usable;
        const char* shown;
    };
    const Case cases[] = {
        {"missing", 0, nullptr, true, ""},
        {"past", -60000, nullptr, true, ""},
        {"ten minutes", 600000, nullptr, false, "10:00"},
        {"set back clock", 86400000, nullptr, false, "15:00"},
        {"garbage", 0, "tomorrow", true, ""},
        {"half a date", 0, "2027-01-02 21:", true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Client c;
        const std::int64_t now = c.engine->clock().WallLocalMs();
        if (k.stored != nullptr)
            c.engine->prefs().SetString("NextWatchTime", k.stored);
        else if (k.endFromNowMs != 0)
            c.engine->prefs().SetString("NextWatchTime",
                                        reward_cooldown::FormatLocal(now + k.endFromNowMs));
        MainPanel& menu = *c.gm->mainPanel;
        menu.RefreshReward();
        EXPECT_EQ(menu.btnReward->interactable, k.usable);
        if (!k.usable) {
            EXPECT_EQ(menu.txtRewardTime->text, k.shown);
        }
        EXPECT_EQ(c.LogsWith("is not a date"), k.stored != nullptr ? 1 : 0);
    }
}

TEST(RewardButton, TheStoredTextReadsBackAsTheSameTime) {
    for (const std::int64_t ms : {0LL, 1798921800000LL, 951782400000LL /* 2000-02-29 */}) {
        const std::string text = reward_cooldown::FormatLocal(ms);
        ASSERT_EQ(reward_cooldown::ParseLocal(text), ms) << text;
    }
    EXPECT_EQ(reward_cooldown::FormatLocal(1798921800000LL), "2027-01-02 20:30:00");
    for (const char* bad :
         {"", "2027-13-01 00:00:00", "2027-01-02 20:30:00x", "1969-12-31 23:59:59"})
        EXPECT_FALSE(reward_cooldown::ParseLocal(bad)) << bad;
}

}  // namespace
}  // namespace rewardstest
