/*
 * Opens the end-of-game panels through the match object and reads back the texts, bars, badge,
 * sounds and layout they settle on, then follows the double-reward button to the ad service. The
 * plain and the ranked panel are two instances of one class. The usual check shows a panel, lets
 * 2.1 pass on the client's clock so the counting is over, and compares; the level bar is sampled
 * frame by frame because its in-between values matter.
 */
#include <string>
#include <utility>
#include <vector>

#include "MatchFixture.h"
#include "match/PopUpGameEndPanel.h"
#include "services/LanguageManager.h"

using namespace qvtest;

using ResultsTest = MatchFixture;

TEST_F(ResultsTest, CoinsAndOfferAmountsByOutcome) {
    for (bool win : {true, false}) {
        // After the outcome come 100 coins and 80 experience, then level, progress and level size
        // before (1, 0 of 100) and after (1, 80 of 100).
        g->ShowEndGamePanel(win, 100, 80, 1, 0, 100, 1, 80, 100);
        PopUpGameEndPanel& p = *g->popUpGameEndPanel;
        c.Wait(2.1);
        EXPECT_EQ(p.txCoin->text, win ? "+100" : "-100");
        // The offer is a quarter of each amount whatever the outcome: 100 / 4 = 25 coins and 80 /
        // 4 = 20 experience.
        EXPECT_EQ(p.txCoinRec->text, "25");
        EXPECT_EQ(p.txExp->text, "+80");
        EXPECT_EQ(p.txExpRec->text, "20");
        EXPECT_EQ(p.txTitle->text, win ? "WIN" : "LOSE");
        EXPECT_EQ(p.txAds->text, win ? "Double your winnings" : "Win back your loss");
        EXPECT_EQ(p.closeButton->color,
                  win ? ui::theme().color.resultWinClose : ui::theme().color.resultLoseClose);
        EXPECT_EQ(p.WinCoinRecover->sprite, win ? p.Plus : p.Recover);
    }
}

TEST_F(ResultsTest, NormalResultHasNoRatingAndNoRankSounds) {
    PopUpGameEndPanel& p = *g->popUpGameEndPanel;
    // The plain instance leaves its rating widgets null, so code shared with the ranked one has to
    // allow for that.
    EXPECT_EQ(p.rankSlider, nullptr);
    EXPECT_EQ(p.txtRank, nullptr);
    // Called to empty the list of played sounds, so that the one read after the wait holds just
    // this panel's.
    Played();
    g->ShowEndGamePanel(true, 10, 10, 1, 0, 100, 1, 10, 100);
    c.Wait(2.1);
    const auto played = Played();
    EXPECT_FALSE(Has(played, p.audioRankUp));
    EXPECT_FALSE(Has(played, p.audioRankDown));
}

TEST_F(ResultsTest, RatingAcrossABadgeChangesItOnceWithItsSound) {
    struct Case {
        bool win;
        int from, to;
        int badgeAtEnd;
        std::string delta, pct, sound;
    };
    PopUpGameEndPanel& p = *g->popUpGameEndRankPanel;
    const auto& ranks = c.gm->tables.Ranks;
    // In these cases the badge index is rating / 400 - 1, and the text shows the next multiple of
    // 400. 1190 gives badge 1 and 1210 badge 2, on the way to 1600; 810 gives 1 and 790 gives 0,
    // below 800.
    for (const Case& k : {Case{true, 1190, 1210, 2, "+20", "1210/1600", p.audioRankUp},
                          Case{false, 810, 790, 0, "-20", "790/800", p.audioRankDown}}) {
        // Both starting ratings belong to badge 1. Without this line the second case would begin
        // with badge 2, left by the first.
        p.rankImage->sprite = ranks[1];
        Played();
        g->ShowEndGameRankPanel(k.win, 0, 0, 1, 0, 100, 1, 0, 100, k.from, k.to, 1);
        c.Wait(2.1);
        EXPECT_EQ(p.rankImage->sprite, ranks[static_cast<size_t>(k.badgeAtEnd)]);
        EXPECT_EQ(p.txtRank->text, k.delta);
        EXPECT_EQ(p.txRankPct->text, k.pct);
        const auto played = Played();
        EXPECT_EQ(std::count(played.begin(), played.end(), p.audioRankUp) +
                      std::count(played.begin(), played.end(), p.audioRankDown),
                  1);
        EXPECT_TRUE(Has(played, k.sound));
        // The bar shows progress within the current 400: 1210 % 400 = 10 gives 0.025, and 790 %
        // 400 = 390 gives 0.975.
        EXPECT_NEAR(p.rankSlider->fillAmount, (k.to % 400) / 400.0f, 1e-6);
        EXPECT_NEAR(p.rankImage->scale.x, 0.1f, 1e-6);
    }
}

TEST_F(ResultsTest, LevelBarWrapsThroughEveryLevelUp) {
    PopUpGameEndPanel& p = *g->popUpGameEndPanel;
    std::vector<std::string> levels;
    // From level 3 at 50 of 100 to level 5 at 20 of 100: the bar starts at 0.5, runs through all
    // of level 4 and stops at 0.2.
    g->ShowEndGamePanel(true, 0, 0, 3, 50, 100, 5, 20, 100);  // two level-ups
    EXPECT_EQ(p.txLevel->text, "3<size=32>lv");
    EXPECT_NEAR(p.lvSlider->fillAmount, 0.5f, 1e-6);
    int wraps = 0;
    float last = p.lvSlider->fillAmount;
    for (int i = 0; i < 140; ++i) {
        c.Frame();
        // Progress raises the fill, so a fall of more than 0.3 between two frames is a restart
        // from empty: 0.95 to 0.05 counts, since 0.35 < 0.95.
        if (p.lvSlider->fillAmount + 0.3f < last) ++wraps;
        last = p.lvSlider->fillAmount;
        if (levels.empty() || levels.back() != p.txLevel->text) levels.push_back(p.txLevel->text);
    }
    EXPECT_EQ(wraps, 2);
    EXPECT_EQ(levels.back(), "5<size=32>lv");
    EXPECT_NEAR(p.lvSlider->fillAmount, 0.2f, 1e-4);
    // The fill may be off by 1e-4, and 0.1999 cut to whole percent reads 19.
    EXPECT_TRUE(p.txLevelPct->text == "20%" || p.txLevelPct->text == "19%") << p.txLevelPct->text;
}

TEST_F(ResultsTest, NothingWonOrLostHasNoSignAndThePercentFollowsTheLanguage) {
    PopUpGameEndPanel& p = *g->popUpGameEndRankPanel;
    // The level size after the match is 0, so 10 of 0 has to come out as 0% rather than a division
    // by zero. The rating stays at 900, a change of 0.
    g->ShowEndGameRankPanel(false, 0, 0, 1, 0, 100, 1, 10, 0, 900, 900, 1);
    c.Wait(2.1);
    EXPECT_EQ(p.txCoin->text, "0");
    EXPECT_EQ(p.txExp->text, "0");
    EXPECT_EQ(p.txtRank->text, "0");
    EXPECT_EQ(p.txLevelPct->text, "0%");
    c.gm->language().ChangeCurrentLanguage(std::string("tr-tr"));
    g->ShowEndGamePanel(false, 30, 0, 1, 0, 0, 1, 10, 0);
    c.Wait(2.1);
    EXPECT_EQ(g->popUpGameEndPanel->txCoin->text, "-30");
    EXPECT_EQ(g->popUpGameEndPanel->txLevelPct->text, "%0");
    // C4 B1 is the dotless i in UTF-8. A hex escape swallows any hex digits after it, so a
    // rewording that puts a letter from a to f there needs a split literal.
    EXPECT_EQ(g->popUpGameEndPanel->txAds->text, "Kayb\xC4\xB1n\xC4\xB1 geri al");
}

namespace {
bool Inside(const ui::Rect& in, const ui::Rect& box) {
    return in.x >= box.x && in.y >= box.y && in.x + in.w <= box.x + box.w &&
           in.y + in.h <= box.y + box.h;
}
// The comparisons are strict, so parts that merely touch pass: one ending at 10 and one starting
// at 10 do not overlap.
bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
}  // namespace

// Whatever the outcome and the instance, every caption, amount, bar, the
// badge and both buttons have a place of their own inside the box, and what
// is written on a bar or a button stays on it.
TEST_F(ResultsTest, EveryPartHasItsOwnPlaceInsideTheBox) {
    for (bool ranked : {false, true}) {
        for (bool win : {true, false}) {
            PopUpGameEndPanel& p = ranked ? *g->popUpGameEndRankPanel : *g->popUpGameEndPanel;
            if (ranked) {
                g->ShowEndGameRankPanel(win, 10, 10, 1, 0, 100, 1, 10, 100, 1190, 1210, 1);
            } else {
                g->ShowEndGamePanel(win, 10, 10, 1, 0, 100, 1, 10, 100);
            }
            c.Wait(2.1);
            // Each pair in this list is tested for overlap, so text that lies on a bar or button
            // belongs in the list further down instead.
            std::vector<ui::Node*> parts = {p.txTitle,         p.txCoin,        p.txExp,
                                            p.txLevel,         p.lvBackground,  p.WinCoinRecover,
                                            p.txCoinRec,       p.WinExpRecover, p.txExpRec,
                                            p.btnDoubleReward, p.closeButton};
            for (const char* icon : {"imgCoin", "imgExp", "imgCoinRec", "imgExpRec"}) {
                parts.push_back(p.background->Find(icon));
            }
            if (ranked) {
                parts.insert(parts.end(), {p.rankImage, p.rankBackground, p.txtRank});
            }
            const std::string which =
                std::string(ranked ? "ranked " : "normal ") + (win ? "win" : "loss");
            const ui::Rect box = p.background->WorldRect();
            for (size_t i = 0; i < parts.size(); ++i) {
                ASSERT_NE(parts[i], nullptr) << which;
                const ui::Rect r = parts[i]->WorldRect();
                EXPECT_TRUE(Inside(r, box)) << which << ": " << parts[i]->name();
                for (size_t j = i + 1; j < parts.size(); ++j) {
                    EXPECT_FALSE(Overlap(r, parts[j]->WorldRect()))
                        << which << ": " << parts[i]->name() << " and " << parts[j]->name();
                }
            }
            std::vector<std::pair<ui::Node*, ui::Node*>> on = {
                {p.txLevelPct, p.lvBackground},
                {p.txAds, p.btnDoubleReward},
                {p.btnDoubleReward->Find("imgAds"), p.btnDoubleReward}};
            if (ranked) on.push_back({p.txRankPct, p.rankBackground});
            for (auto [what, where] : on) {
                EXPECT_TRUE(Inside(what->WorldRect(), where->WorldRect()))
                    << which << ": " << what->name();
            }
            EXPECT_FALSE(
                Overlap(p.txAds->WorldRect(), p.btnDoubleReward->Find("imgAds")->WorldRect()))
                << which;
            p.SetActive(false);
        }
    }
}

TEST_F(ResultsTest, DoubleRewardShowsAnAdWithAccountAndRoom) {
    c.engine->prefs().SetString("UserID", "acc-1");
    c.engine->prefs().SetString("UserHash", "h");
    Feed(Login(D::ROOM_NORMAL, "room-77"));
    g->ShowEndGamePanel(true, 10, 10, 1, 0, 100, 1, 10, 100);
    g->popUpGameEndPanel->btnDoubleReward->Click();
    ASSERT_TRUE(g->adsBuilder->lastShown.has_value());
    EXPECT_EQ(g->adsBuilder->lastShown->userId, "acc-1");
    EXPECT_EQ(g->adsBuilder->lastShown->customData, "room-77");
    EXPECT_EQ(c.ads->shown.back().customData, "room-77");
}

TEST_F(ResultsTest, AdsBuilderWaitsForALoadAndReportsFailuresOnce) {
    economy::AdsBuilder ads(*c.engine);
    c.ads->holdLoads = true;
    const size_t before = c.ads->shown.size();
    ads.Show("u1", "first");
    ads.Show("u2", "second");  // the later call's data is the one shown
    c.Frames(3);
    EXPECT_EQ(c.ads->shown.size(), before);
    c.ads->FinishLoads(true);
    c.Frames(2);
    ASSERT_EQ(c.ads->shown.size(), before + 1);
    EXPECT_EQ(c.ads->shown.back().customData, "second");
    EXPECT_EQ(ads.lastShown->userId, "u2");

    c.ads->FinishLoads(false);  // the one loading since the close
    // Reading the failure clears it, so a caller that polls hears of each one once.
    EXPECT_TRUE(ads.isFailedToLoad());
    EXPECT_FALSE(ads.isFailedToLoad());
}
