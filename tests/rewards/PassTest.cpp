// The level pass, the cult pass and the main menu's cult pass bar on a
// headless client: both tracks from profile fixtures (a new account, a
// level-up, the season's end), the two purchases against a scripted lobby
// server (the bytes sent, nothing sent when the gems are short) and cult
// pass updates the content has no level for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "protocol/Lobby.h"
#include "protocol/Shop.h"
#include "rewards/CultPassBar2.h"
#include "rewards/PassPanel.h"
#include "rewards/PassRowNew.h"
#include "services/LanguageLabel.h"
#include "session/FakeServer.h"
#include "session/LobbyViews.h"
#include "session/MainPanel.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/PopUpRateUs.h"
#include "session/TestClient.h"
#include "ui/PopUpNoticePanel.h"

namespace {

namespace lobby = protocol::lobby;
using Bytes = std::vector<std::uint8_t>;

// Where the player stands, as the lobby server tells it.
struct Fixture {
    // The defaults describe a new account, so Profile({}) is one and a test names just the fields
    // that differ.
    std::int32_t level = 1;
    std::int32_t exp = 0;
    std::int32_t levelExp = 500;
    bool owner = false;
    std::int32_t cultLevel = 0;
    std::int32_t cultExp = 0;
    std::int32_t cultLevelExp = 1000;
    std::uint8_t season = 1;
    std::int32_t gems = 50;
};

// The level's full experience is held at 1000, the same as in Fixture, so an update after Profile
// changes the fill of the bar only through exp.
lobby::CultPass Cult(bool owner, std::int32_t level, std::int32_t exp = 0,
                     std::uint8_t season = 1) {
    return {.cultPass = owner,
            .cultLevel = level,
            .cultExp = exp,
            .cultLevelExp = 1000,
            .cultSeason = season};
}

// The constructor runs one frame, so the panels have had an update before a test feeds them. Only
// the purchase test gives a port, since it alone connects to a server.
struct Client : qvtest::TestClient {
    explicit Client(int port = 1) : qvtest::TestClient(port) { Frame(); }

    // The frame after the packet lets the client act on it, so a test can check the screen as soon
    // as this returns.
    void Feed(const FTServerCore::FPacket& p) {
        Receive(p);
        Frame();
    }
    // Gems travel in a message of their own, so a full profile takes two packets. The level
    // experience must be set along with the experience, as the bars show the one as a share of the
    // other.
    void Profile(const Fixture& f) {
        Feed(protocol::Encode(lobby::MyInfo{.nick = "ana",
                                            .nickQueue = 1,
                                            .level = f.level,
                                            .exp = f.exp,
                                            .levelExp = f.levelExp,
                                            .cultPass = f.owner,
                                            .cultLevel = f.cultLevel,
                                            .cultExp = f.cultExp,
                                            .cultLevelExp = f.cultLevelExp,
                                            .cultSeason = f.season}));
        Feed(protocol::Encode(lobby::CoinGem{.coin = 0, .gem = f.gems}));
        // Put away so that it does not stand over the screen under test.
        gm->popUpRateUs->SetActive(false);
    }
    void Menu() {
        gm->navigator.OpenPanel(gm->mainPanel, false);
        // Gives the change of panel time to finish before a control is looked up or clicked.
        Wait(0.3);
    }
    // Through the main menu, as a player gets there.
    void Open(int page) {
        Menu();
        // Page 0 goes by the level pass button and any other page by the cult pass bar. The ASSERT
        // macros return from Open alone, so a failure here is recorded while the calling test runs
        // on.
        ASSERT_TRUE(Find<ui::Button>(page == 0 ? "mainPanel/btnPassLevel" : "mainPanel/cultPassBar")
                        ->Click());
        Wait(0.3);
        ASSERT_EQ(gm->navigator.curPanel, static_cast<ui::Panel*>(&Pass()));
    }
    PassPanel& Pass() const { return *gm->navigator.Find<PassPanel>(); }
    // at() throws for a row that is not there, so a page built too short fails the test instead of
    // reading past the end.
    PassRowNew& Row(std::size_t i) const { return *Pass().pageItems.at(i); }
    CultPassBar2& Bar() const { return *Find<CultPassBar2>("mainPanel/cultPassBar/cultPassBar2"); }
    // Seasons count from 1, and the result is dereferenced at once, so n must be a season the
    // tables have.
    const economy::PassCultSeason& Season(int n = 1) const { return *gm->tables.SeasonAt(n); }
    bool NoticeShown() const { return gm->popUpNoticePanel->ActiveInTree(); }
    std::string Notice() const { return gm->popUpNoticePanel->NoticeText->text; }
};

// What a row shows, in the terms a player reads it.
struct RowLook {
    // The price is empty when the row is not for sale.
    bool unlocked;
    bool buyable;
    std::string price;
};
// Reads the lock state from the upper picture and checks that the lower picture, the lock, the
// claimed mark and the text agree with it. A call is therefore a check in itself, even where the
// caller uses one field of the result.
RowLook Look(const PassRowNew& r) {
    const bool unlocked = r.statusUp->sprite == PassRowNew::kUnLockedUp;
    EXPECT_EQ(r.statusDown->sprite, unlocked ? PassRowNew::kUnLockedDown : PassRowNew::kLockedDown);
    EXPECT_EQ(r.productLocked->active(), !unlocked);
    EXPECT_EQ(r.imgClaimed->active(), unlocked);
    EXPECT_EQ(r.txtState->key, unlocked ? "IDS_PASSCLAIMED" : "IDS_PASSLOCKED");
    return {unlocked, r.buyAble->active(), r.buyAble->active() ? r.txtBuyPrice->text : ""};
}

TEST(PassScreens, ANewAccountSeesBothTracksFromTheFirstLevel) {
    Client c;
    c.Profile({});
    c.Open(PassPanel::LevelPass);
    // The same panel serves both pages, so p stays good when the cult pass is opened further down.
    PassPanel& p = c.Pass();
    EXPECT_FALSE(p.isCultPage);
    EXPECT_EQ(p.txtTitle->text, "LEVEL PASS");
    EXPECT_TRUE(p.TitleLevel->active());
    EXPECT_FALSE(p.TitleCultPass->active());
    EXPECT_FALSE(p.btnBuyPass->ActiveInTree());
    EXPECT_FALSE(p.CultPassPanel->active());
    EXPECT_EQ(p.txtLevelNow->text, "Level 1");
    // One row per picture of the level pass; level 1 has been reached.
    ASSERT_EQ(p.pageItems.size(), c.gm->tables.PassLevel.size());
    for (std::size_t i = 0; i < p.pageItems.size(); ++i) {
        SCOPED_TRACE(i);
        const RowLook l = Look(c.Row(i));
        // Rows count from 0 and levels from 1: row 0 is level 1, which a new account has already
        // reached.
        EXPECT_EQ(l.unlocked, i == 0);
        EXPECT_FALSE(l.buyable) << "levels of the level pass are never sold";
        EXPECT_EQ(c.Row(i).txtLevel->text, std::to_string(i + 1));
        EXPECT_EQ(c.Row(i).productImage->sprite, c.gm->tables.PassLevel[i]);
        EXPECT_EQ(c.Row(i).passNum, i);
    }

    // The cult pass: nothing reached, the first level for sale, the pass too.
    c.Pass().BackClick();
    c.Wait(0.3);
    c.Open(PassPanel::CultPass);
    EXPECT_TRUE(p.isCultPage);
    EXPECT_EQ(p.txtTitle->text, "CULT PASS");
    EXPECT_TRUE(p.TitleCultPass->active());
    EXPECT_FALSE(p.TitleLevel->active());
    EXPECT_TRUE(p.btnBuyPass->ActiveInTree());
    EXPECT_EQ(p.imgPack->sprite, c.Season().PageLogo);
    EXPECT_EQ(p.txtCultLevel->text, "Level 0/30");
    ASSERT_EQ(p.pageItems.size(), c.Season().PassCult.size());
    for (std::size_t i = 0; i < p.pageItems.size(); ++i) {
        SCOPED_TRACE(i);
        const RowLook l = Look(c.Row(i));
        EXPECT_FALSE(l.unlocked);
        // Unlike the level pass, which starts at level 1, the cult pass starts at level 0, so row
        // 0 is still locked and is the one for sale.
        EXPECT_EQ(l.buyable, i == 0);
        EXPECT_EQ(c.Row(i).productImage->sprite, c.Season().PassCult[i]);
    }
    EXPECT_EQ(c.Row(0).txtBuyPrice->text, "5");
}

// The prices follow 5 * (cultLevel / 5 + 1) in whole numbers: level 4 gives 5 * 1 = 5, level 5
// gives 5 * 2 = 10 and level 29 gives 5 * 6 = 30. The cases sit on both sides of the first step
// and at the last level of the season.
TEST(PassScreens, TheFirstLockedCultLevelIsForSaleAtAPriceRisingEveryFiveLevels) {
    struct Case {
        std::int32_t cultLevel;
        const char* price;
    };
    for (const Case k : {Case{0, "5"}, Case{3, "5"}, Case{4, "5"}, Case{5, "10"}, Case{9, "10"},
                         Case{14, "15"}, Case{29, "30"}}) {
        SCOPED_TRACE(k.cultLevel);
        Client c;
        c.Profile({.owner = true, .cultLevel = k.cultLevel});
        c.Open(PassPanel::CultPass);
        for (std::size_t i = 0; i < c.Pass().pageItems.size(); ++i) {
            SCOPED_TRACE(i);
            const RowLook l = Look(c.Row(i));
            // With cultLevel levels reached, rows 0 to cultLevel - 1 are open and the row at index
            // cultLevel is the next level. At level 5 that is row 5, which stands for level 6.
            const auto at = static_cast<std::size_t>(k.cultLevel);
            EXPECT_EQ(l.unlocked, i < at);
            EXPECT_EQ(l.buyable, i == at);
            if (i == at) {
                EXPECT_EQ(l.price, k.price);
            }
        }
        // An owner is offered no pass but sees what it gives.
        EXPECT_FALSE(c.Pass().btnBuyPass->ActiveInTree());
        EXPECT_TRUE(c.Pass().txtMultiplier->ActiveInTree());
    }
}

TEST(PassScreens, AtTheSeasonsEndEveryLevelIsClaimedAndNothingIsForSale) {
    Client c;
    // Cult level 30 is the season's last, so no row has the index 30 and none can be for sale.
    // Level 50 is high enough to open the whole level pass.
    c.Profile({.level = 50, .owner = true, .cultLevel = 30, .cultExp = 1000});
    c.Open(PassPanel::CultPass);
    for (std::size_t i = 0; i < c.Pass().pageItems.size(); ++i) {
        SCOPED_TRACE(i);
        const RowLook l = Look(c.Row(i));
        EXPECT_TRUE(l.unlocked);
        EXPECT_FALSE(l.buyable);
    }
    c.Pass().BackClick();
    c.Wait(0.3);
    c.Open(PassPanel::LevelPass);
    for (std::size_t i = 0; i < c.Pass().pageItems.size(); ++i)
        EXPECT_TRUE(Look(c.Row(i)).unlocked);

    // The bar's next reward stays the season's last picture.
    c.Pass().BackClick();
    c.Wait(0.3);
    // The next picture would be at index 30, one past the end of the 30, so the bar has to stop at
    // the last one.
    EXPECT_EQ(c.Bar().imgNextReward->sprite, c.Season().PassCult.back());
    EXPECT_EQ(c.Bar().txtLv->text, "Level 30/30");
    EXPECT_FLOAT_EQ(c.Bar().imgCultLevelBar->fillAmount, 1.0f);
}

TEST(PassScreens, CultLevelsGainedOnTheOpenScreenShowOnePopUpEachAndUnlockTheirRows) {
    Client c;
    c.Profile({.owner = true, .cultLevel = 2});
    c.Open(PassPanel::CultPass);
    // One message raises the level from 2 to 5, and each of the three levels gained must still get
    // a pop-up of its own.
    c.Feed(protocol::Encode(Cult(true, 5)));
    auto& pop = *c.gm->popUpCultLevelUpPanel;
    // Claiming one pop-up brings the next, so the order of the levels is checked as well as their
    // number. After the third claim nothing may be left open.
    for (int level : {3, 4, 5}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(pop.ActiveInTree());
        EXPECT_EQ(pop.txtLevel->text, std::to_string(level));
        // The pictures count from 0, so the reward of level 3 is PassCult[2].
        EXPECT_EQ(pop.imgReward->sprite, c.Season().PassCult[static_cast<std::size_t>(level - 1)]);
        pop.btnClaim->Click();
        c.Frame();
    }
    EXPECT_FALSE(pop.ActiveInTree());
    // The rows were built again in place: 0 to 4 claimed, 5 for sale at 10.
    ASSERT_EQ(c.Pass().pageItems.size(), c.Season().PassCult.size());
    // Eight rows are enough to see both sides of the border at row 5.
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const RowLook l = Look(c.Row(i));
        EXPECT_EQ(l.unlocked, i < 5);
        EXPECT_EQ(l.buyable, i == 5);
    }
    EXPECT_EQ(c.Row(5).txtBuyPrice->text, "10");
    EXPECT_EQ(c.Pass().txtCultLevel->text, "Level 5/30");
}

TEST(PassScreens, BuyingThePassMakesTheOwnerAndRewardsTheLevelsReachedBefore) {
    Client c;
    c.Profile({.cultLevel = 2, .gems = 100});
    c.Open(PassPanel::CultPass);
    EXPECT_TRUE(c.Pass().btnBuyPass->ActiveInTree());
    // The level stays at 2 and just the ownership changes, so the pop-ups that follow come from
    // the purchase and not from a level gained. They start at level 1, the first one reached
    // without the pass.
    c.Feed(protocol::Encode(Cult(true, 2)));
    // 100 gems less the 85 the pass costs.
    c.Feed(protocol::Encode(lobby::Gem{.gem = 15}));
    EXPECT_FALSE(c.Pass().btnBuyPass->ActiveInTree()) << "the title follows the new state";
    EXPECT_TRUE(c.Pass().txtMultiplier->ActiveInTree());
    EXPECT_EQ(c.Pass().txtGem->text, "15");
    auto& pop = *c.gm->popUpCultLevelUpPanel;
    ASSERT_TRUE(pop.ActiveInTree());
    EXPECT_EQ(pop.Level, 1);
    pop.Claim();
    EXPECT_EQ(pop.Level, 2);
    pop.Claim();
    EXPECT_FALSE(pop.ActiveInTree());
}

TEST(PassScreens, TheBackButtonAndTheBackKeyLeaveForTheMenuAndDestroyTheRows) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key);
        Client c;
        c.Profile({});
        c.Open(PassPanel::CultPass);
        // There must be rows first, or finding none after leaving would prove nothing.
        ASSERT_FALSE(c.Pass().passRowList->content().children().empty());
        if (key)
            c.engine->PressBack();
        else
            ASSERT_TRUE(c.Find<ui::Button>("passPanel/btnBack")->Click());
        c.Wait(0.3);
        EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->mainPanel));
        // Both the panel's list of rows and the nodes under the scroll list must be empty, so that
        // no entry is left for a row that is gone.
        EXPECT_TRUE(c.Pass().pageItems.empty());
        EXPECT_TRUE(c.Pass().passRowList->content().children().empty());
    }
}

// Page 2 is neither of the two passes. The rows of the page before it must go and no others take
// their place.
TEST(PassScreens, AnotherPageShowsNoRows) {
    Client c;
    c.Profile({});
    c.Open(PassPanel::LevelPass);
    c.Pass().SwitchPage(2);
    EXPECT_TRUE(c.Pass().pageItems.empty());
}

// ---------------------------------------------------------------- purchases

struct Purchase {
    // One purchase attempt: the gems held, which control is clicked and the payload the server
    // should get.
    const char* name;
    std::int32_t gems;
    bool pass;   // the pass, else the row's level
    Bytes sent;  // empty: nothing
};
// Each price is tried with exactly enough gems and with one too few: 85 and 84 for the pass, 10
// and 9 for the level. An exact match must be enough to buy.
const Purchase kPurchases[] = {
    {"the pass with 85 gems", 85, true, {2, 14}},
    {"the pass with 84 gems", 84, true, {}},
    {"level 6 with 10 gems", 10, false, {6, 8}},
    {"level 6 with 9 gems", 9, false, {}},
};

TEST(PassPurchases, EachIsCheckedAgainstTheGemsAndSentByteExact) {
    for (const Purchase& k : kPurchases) {
        SCOPED_TRACE(k.name);
        qvtest::FakeServer server;
        Client c(server.port());
        c.Profile({.cultLevel = 5, .gems = k.gems});
        // The link has to be up before the click, or a request could be missing for lack of a
        // connection rather than for lack of gems.
        ASSERT_TRUE(c.gm->link.Lobby().Connect());
        ASSERT_TRUE(server.WaitConnections(1));
        c.Open(PassPanel::CultPass);
        // At cult level 5 this is the row of level 6, the one for sale, at 5 * (5 / 5 + 1) = 10
        // gems.
        PassRowNew& row = c.Row(5);
        ASSERT_TRUE(row.buyAble->ActiveInTree());
        // The click itself succeeds in all four cases: with too few gems the button still takes
        // it, and the answer is the notice.
        ASSERT_TRUE(k.pass ? c.Pass().btnBuyPass->Click() : row.buyAble->Click());
        c.Frames(2);
        // A marker after it: the first frame the server sees is the request,
        // or the marker when nothing was sent.
        const auto marker = protocol::Encode(lobby::FriendsRequest{.request = 1});
        c.gm->link.SendLobby(marker);
        // The marker goes out in either case, so the wait ends on a frame that arrives and never
        // has to run into a timeout to show that nothing was sent.
        ASSERT_TRUE(server.WaitFrames(0, 1));
        EXPECT_EQ(server.Frames(0).front(), k.sent.empty() ? marker.PayloadBytes() : k.sent);
        EXPECT_EQ(c.NoticeShown(), k.sent.empty());
        if (k.sent.empty()) {
            EXPECT_EQ(c.Notice(), "You do not have enough gems.");
        }
        // A level's control goes once its request is sent; a refusal keeps it.
        if (!k.pass) {
            EXPECT_EQ(row.buyAble->active(), k.sent.empty());
        }
    }
}

// ---------------------------------------------------------------- the bar

TEST(CultPassBar, AnOwnerSeesTheGoldSideAndOneAHalfTimesTheExperience) {
    Client c;
    // No owner yet, so the first half checks the plain side of the bar. Its season text and logo
    // are txtSeason2 and CultLogo2, while the owner's side has txtSeason and CultLogo.
    c.Profile({.cultLevel = 3, .cultExp = 250});
    c.Menu();
    CultPassBar2& bar = c.Bar();
    EXPECT_EQ(bar.txtSeason2->text, "<u>Cult Pass</u><br>Season 1");
    EXPECT_EQ(bar.txtCultMultiplier->text, "1x");
    EXPECT_TRUE(bar.leftNonCult->active() && bar.midNonCult->active());
    EXPECT_FALSE(bar.leftCult->active() || bar.midCult->active());
    EXPECT_EQ(bar.CultLogo2->sprite, c.Season().MainLogo);
    EXPECT_EQ(bar.txtLv->text, "Level 3/30");
    EXPECT_EQ(bar.txtCultExp->text, "250/1000<size=10>XP");
    // 250 of 1000 is a quarter of the bar.
    EXPECT_FLOAT_EQ(bar.imgCultLevelBar->fillAmount, 0.25f);
    // At level 3 the next reward is that of level 4, which is index 3.
    EXPECT_EQ(bar.imgNextReward->sprite, c.Season().PassCult[3]);

    // Changes owner, level and experience at once. The bar on screen must follow without the menu
    // being opened again.
    c.Feed(protocol::Encode(Cult(true, 4, 500)));
    // The level gained opens a pop-up, which is put away since this test is about the bar behind
    // it.
    c.gm->popUpCultLevelUpPanel->SetActive(false);
    EXPECT_EQ(bar.txtSeason->text, "Cult Pass - Season 1");
    EXPECT_EQ(bar.txtCultMultiplier->text, "1.5x");
    EXPECT_TRUE(bar.leftCult->active() && bar.midCult->active());
    EXPECT_FALSE(bar.leftNonCult->active() || bar.midNonCult->active());
    EXPECT_EQ(bar.CultLogo->sprite, c.Season().MainLogo);
    EXPECT_TRUE(bar.CultLogo->ActiveInTree());
    EXPECT_EQ(bar.txtLv->text, "Level 4/30");
    EXPECT_FLOAT_EQ(bar.imgCultLevelBar->fillAmount, 0.5f);
    EXPECT_EQ(bar.imgNextReward->sprite, c.Season().PassCult[4]);
}

TEST(CultPassBar, TheTimeLeftCountsMonthsAndDaysThenHoursAndMinutesToTheSeasonsEnd) {
    constexpr std::int64_t kMinute = 60'000, kDay = 24 * 60 * kMinute;
    const std::int64_t end = CultPassBar2::kSeasonEndLocalMs;
    struct Case {
        std::int64_t before;
        const char* text;
    };
    // From a full day upwards the text is in months and days, below it in hours and minutes, and
    // from the end on it is a dash. Parts are cut off and not rounded: one minute less than 40
    // days already reads 9 days, 5 h 7 min 30 s reads 05:07, and the last millisecond reads 00:00.
    const Case cases[] = {
        {40 * kDay, "1 months 10 days left"},
        {40 * kDay - kMinute, "1 months 9 days left"},
        {kDay, "0 months 1 days left"},
        {5 * 60 * kMinute + 7 * kMinute + 30'000, "05:07"},
        {kDay - 1, "23:59"},
        {1, "00:00"},
        {0, "-"},
        {-kDay, "-"},
    };
    Client c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(SeasonLeftText(*c.gm->languageManager, end - k.before), k.text);
    }
    // The bar reads the local clock each time it is shown.
    c.Menu();
    EXPECT_EQ(c.Bar().txtLeftDays->text, "-") << "the clock is past 2023";
    auto& clock = c.engine->clock();
    clock.localOffsetMinutes = 180;
    // The milliseconds the clock has already run. The wall start is the time at clock zero, so
    // this has to be taken off for the present moment to come out right.
    const std::int64_t ran = std::llround(clock.Time() * 1000);
    // The season's end is in local time while the wall start is not, so the offset of 180 minutes
    // is taken off too. Start plus time run plus offset then gives exactly 40 days before the end.
    clock.SetWallStart(end - 40 * kDay - 180 * kMinute - ran);
    // Hidden and shown again, because the new clock is read when the bar is shown.
    c.gm->mainPanel->SetActive(false);
    c.gm->mainPanel->SetActive(true);
    EXPECT_EQ(c.Bar().txtLeftDays->text, "1 months 10 days left");
}

// ---------------------------------------------------------------- layout

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// Edges count as inside, so a part may fill its face completely.
bool Inside(const ui::Rect& in, const ui::Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w &&
           in.y + in.h <= out.y + out.h;
}

TEST(PassLayout, NothingOverlapsOnTheMenuOrInARow) {
    Client c;
    // One level reached gives both kinds of row used below: row 0 is claimed and row 1 is for
    // sale.
    c.Profile({.owner = true, .cultLevel = 1});
    c.Menu();
    // The two pass controls against every other button of the menu.
    std::vector<ui::Node*> buttons;
    for (const auto& n : c.gm->mainPanel->children())
        if (n->active() && n->kind() == ui::Kind::Button) buttons.push_back(n.get());
    // Guards the loop below, which would pass without checking anything if no buttons were found.
    ASSERT_GT(buttons.size(), 10u);
    for (const char* name : {"btnPassLevel", "cultPassBar"}) {
        ui::Node* mine = c.gm->mainPanel->Find(name);
        ASSERT_NE(mine, nullptr);
        for (ui::Node* other : buttons) {
            // The pass controls may be in the list themselves, and a control overlaps itself.
            if (other == mine) continue;
            EXPECT_FALSE(Overlap(mine->WorldRect(), other->WorldRect()))
                << name << " covers " << other->name();
        }
    }
    // The bar's parts stay on its face.
    const ui::Rect face = c.gm->mainPanel->cultPassBar->WorldRect();
    for (const auto& n : c.Bar().children()) {
        if (!n->active()) continue;
        EXPECT_TRUE(Inside(n->WorldRect(), face)) << n->name();
    }

    // A row's picture, words, mark and buy control side by side on its face.
    c.Open(PassPanel::CultPass);
    for (std::size_t i : {0u, 1u}) {
        PassRowNew& row = c.Row(i);
        const ui::Rect rowFace = row.Find("rowFace")->WorldRect();
        std::vector<ui::Node*> parts = {row.productImage, row.txtState};
        // The mark and the buy control are not shown together, so each row is checked with the one
        // it has. The cast gives both sides of the choice the common type ui::Node*.
        parts.push_back(i == 0 ? static_cast<ui::Node*>(row.imgClaimed) : row.buyAble);
        for (std::size_t a = 0; a < parts.size(); ++a) {
            EXPECT_TRUE(parts[a]->active()) << parts[a]->name();
            EXPECT_TRUE(Inside(parts[a]->WorldRect(), rowFace)) << parts[a]->name();
            // Starts after a, so each pair is compared once and no part with itself.
            for (std::size_t b = a + 1; b < parts.size(); ++b)
                EXPECT_FALSE(Overlap(parts[a]->WorldRect(), parts[b]->WorldRect()))
                    << parts[a]->name() << " and " << parts[b]->name();
        }
    }
}

// ---------------------------------------------------------------- bad input

TEST(PassBadInput, ACultLevelOrSeasonTheContentLacksIsDroppedWithOneLine) {
    Client c;
    c.Profile({.owner = true, .cultLevel = 2});
    c.Menu();
    // Counts how often the bar has been built. An unchanged count later shows that a refused
    // update did not even redraw it.
    const std::uint64_t builds = c.gm->lobbyViews.pass.cultBarBuilds;
    struct Case {
        lobby::CultPass m;
        const char* field;
    };
    // 31 is one past the season's 30 levels and -1 is below the first. The two season cases carry
    // level 5, which is a good level, so the season alone is the reason for refusal.
    const Case cases[] = {
        {Cult(true, 31), "cultLevel"},
        {Cult(true, -1), "cultLevel"},
        {Cult(true, 5, 0, 0), "cultSeason"},
        {Cult(true, 5, 0, 3), "cultSeason"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.m.cultLevel);
        // A new capture for each case, so the count of one line belongs to this message alone.
        engine::LogCapture log;
        c.Feed(protocol::Encode(k.m));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(std::string("failed on '") + k.field + "'"),
                  std::string::npos)
            << log.Lines()[0];
        // Level and season both keep their values from the profile: a message with one bad field
        // is dropped whole, including the good field beside it.
        EXPECT_EQ(c.gm->account.profile.CultLevel, 2);
        EXPECT_EQ(c.gm->account.profile.CultSeason, 1);
        EXPECT_FALSE(c.gm->popUpCultLevelUpPanel->ActiveInTree());
        EXPECT_EQ(c.gm->lobbyViews.pass.cultBarBuilds, builds);
    }
    // The season's last level itself is a level of its table.
    c.Feed(protocol::Encode(Cult(true, 30)));
    EXPECT_EQ(c.gm->account.profile.CultLevel, 30);
}

}  // namespace
