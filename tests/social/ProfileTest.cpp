// The player's own profile screen on a headless client: the locker tabs built
// from an owned-items fixture, equipping, the "about" text and the show-rank
// choice against a scripted lobby server, and what the profile page writes
// from the profile's numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/Define.h"
#include "protocol/Lobby.h"
#include "protocol/Shop.h"
#include "session/Account.h"
#include "session/FakeServer.h"
#include "session/LobbyViews.h"
#include "session/MainPanel.h"
#include "session/Navigator.h"
#include "session/TestClient.h"
#include "shop/ShopItemRegular.h"
#include "shop/ShopPanel.h"
#include "social/ProfilePanel.h"
#include "social/ProfileText.h"

namespace {

namespace D = FTServerCore::Define;
namespace shop = protocol::shop;
namespace lobby = protocol::lobby;
using Bytes = std::vector<std::uint8_t>;

shop::Item I(std::int16_t id, char type, std::uint8_t gameId) {
    return {.id = id,
            .type = static_cast<std::uint8_t>(type),
            .gameId = gameId,
            .rank = 'C',
            .inShop = true,
            .price = 10,
            .isCoin = true};
}

// Two of every kind, an emote pack of four emotes and one of six, and a mask
// the content lacks.
shop::List Catalogue() {
    shop::List m;
    m.items = {I(10, 'M', 1), I(11, 'M', 2), I(12, 'M', 200), I(20, 'F', 1),
               I(21, 'F', 2), I(30, 'B', 1), I(31, 'B', 2),   I(40, 'T', 1),
               I(41, 'T', 2), I(50, 'E', 1), I(51, 'E', 0),   I(60, 'C', 0)};
    return m;
}

struct Client : qvtest::TestClient {
    using qvtest::TestClient::TestClient;
    void Feed(const FTServerCore::FPacket& p) {
        Receive(p);
        Frame();
    }
    ProfilePanel& Profile() const { return *gm->navigator.Find<ProfilePanel>(); }
    // The owned list in the order the server sent it, which is the locker's.
    void Start(std::vector<std::int16_t> owned = {41, 11, 10, 12, 21, 20, 31, 40, 50, 60}) {
        Frame();
        Feed(protocol::Encode(Catalogue()));
        Feed(protocol::Encode(shop::Owned{.items = std::move(owned)}));
    }
    void Open() {
        gm->navigator.OpenPanel(&Profile(), false);
        Wait(0.3);
    }
    std::vector<std::int16_t> TabIds(int tab) {
        Profile().SwitchPage(tab);
        std::vector<std::int16_t> ids;
        for (ui::Button* b : Profile().pageItems)
            ids.push_back(dynamic_cast<ShopItemRegular&>(*b).itemID);
        return ids;
    }
    ShopItemRegular& Tile(int i) {
        return dynamic_cast<ShopItemRegular&>(*Profile().pageItems[static_cast<size_t>(i)]);
    }
};

// A client connected to a scripted lobby server.
struct Connected {
    qvtest::FakeServer lobby;
    Client c{lobby.port()};
    std::size_t seen = 0;
    Connected() {
        c.Start();
        EXPECT_TRUE(c.gm->link.Lobby().Connect());
        EXPECT_TRUE(lobby.WaitConnections(1));
    }
    // What the client sent since the last call: a marker goes last and is
    // waited for, so everything before it has arrived.
    std::vector<Bytes> Sent() {
        c.gm->link.SendLobby(qvtest::Msg({250, 238}));
        return lobby.FramesUpToMarker(0, seen);
    }
};

TEST(ProfileText, NumbersAndTextsAsThePageWritesThem) {
    struct EloCase {
        std::int32_t elo;
        float fill;
    };
    for (const EloCase& k : std::vector<EloCase>{{799, 0},
                                                 {800, 1},
                                                 {801, 1.0f / 400},
                                                 {1000, 0.5f},
                                                 {3199, 399.0f / 400},
                                                 {3200, 1},
                                                 {0, 0},
                                                 {-900, 0},
                                                 {70000, 1}}) {
        EXPECT_FLOAT_EQ(profile::EloFill(k.elo), k.fill) << k.elo;
    }
    EXPECT_EQ(profile::WinRatioText(537), "53.7%");
    EXPECT_EQ(profile::WinRatioText(500), "50%");
    EXPECT_EQ(profile::WinRatioText(0), "0%");
    EXPECT_EQ(profile::WinRatioText(-5), "-0.5%");
    EXPECT_EQ(profile::RoleText(D::ROLE_GHOST), "GHOST");
    EXPECT_EQ(profile::RoleText(D::ROLE_PHILOSOPHER), "PHILOSOPHER");
    EXPECT_EQ(profile::RoleText(0), "UNKNOWN");
    EXPECT_EQ(profile::RoleText(10), "UNKNOWN");
    EXPECT_EQ(profile::ChaliceText(12), "x12");

    // Tags stay visible, a closing literal tag cannot end the run, a line
    // break cannot start a new line and a long text is cut by characters.
    EXPECT_EQ(profile::Literal("<color=red>hi</color>", 99),
              "<noparse><color=red>hi</color></noparse>");
    EXPECT_EQ(profile::Literal("a</noparse><b>x", 99),
              "<noparse>a<</noparse><noparse>/noparse><b>x</noparse>");
    EXPECT_EQ(profile::Literal("a\nb\x01", 99), "<noparse>a b\xEF\xBF\xBD</noparse>");
    EXPECT_EQ(profile::Clip("\xC3\xA7\xC3\xA7\xC3\xA7", 2), "\xC3\xA7\xC3\xA7");
    EXPECT_EQ(profile::Clip(std::string(300, 'a'), profile::kAboutMax).size(), 255u);
}

TEST(ProfileLocker, EachTabListsTheOwnedItemsOfItsKindInOwnedOrder) {
    Client c;
    c.Start();
    c.Open();
    ProfilePanel& p = c.Profile();
    EXPECT_EQ(p.lastPage, ProfilePanel::Masks) << "the screen opens on the masks";
    // A mask the content lacks is left out.
    EXPECT_EQ(c.TabIds(ProfilePanel::Masks), (std::vector<std::int16_t>{11, 10}));
    EXPECT_EQ(p.itemGrid->cellSize, (ui::Vec2{353, 497}));
    EXPECT_EQ(c.TabIds(ProfilePanel::Frames), (std::vector<std::int16_t>{21, 20}));
    EXPECT_EQ(p.itemGrid->cellSize, (ui::Vec2{353, 765}));
    EXPECT_EQ(c.TabIds(ProfilePanel::Backgrounds), (std::vector<std::int16_t>{31}));
    EXPECT_EQ(p.itemGrid->cellSize, (ui::Vec2{353, 765}));
    EXPECT_EQ(c.TabIds(ProfilePanel::Tombs), (std::vector<std::int16_t>{41, 40}));
    EXPECT_TRUE(p.upperProfile->active());
    EXPECT_FALSE(p.UpperEmoteList->active());

    // The owned pack of four emotes gives four tiles, one per emote.
    EXPECT_EQ(c.TabIds(ProfilePanel::Emotes), (std::vector<std::int16_t>{50, 50, 50, 50}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.Tile(i).emoteNumSub, i);
    EXPECT_TRUE(p.UpperEmoteList->active());
    EXPECT_FALSE(p.upperProfile->active());
    EXPECT_EQ(p.tabLook[ProfilePanel::Emotes], std::string(ProfilePanel::kBtnOn));
    EXPECT_EQ(p.tabLook[ProfilePanel::Masks], std::string(ProfilePanel::kBtnOff));

    // -1 re-opens the last tab; the profile page shows no grid.
    p.SwitchPage(ProfilePanel::Tombs);
    p.SwitchPage(-1);
    EXPECT_EQ(p.lastPage, ProfilePanel::Tombs);
    EXPECT_EQ(p.pageItems.size(), 2u);
    p.SwitchPage(ProfilePanel::ProfilePage);
    EXPECT_TRUE(p.pageItems.empty());
    EXPECT_FALSE(p.itemGrid->active());
    EXPECT_TRUE(p.profilePage->active());
    EXPECT_TRUE(p.itemGrid->content().children().empty()) << "the old tiles are destroyed";
    p.SwitchPage(9);
    EXPECT_EQ(p.lastPage, ProfilePanel::ProfilePage)
        << "a page that does not exist changes nothing";

    // A new owned list rebuilds the open tab.
    p.SwitchPage(ProfilePanel::Masks);
    c.Feed(protocol::Encode(shop::Owned{.items = {10}}));
    EXPECT_EQ(p.pageItems.size(), 1u);

    // The device's back key returns to the main menu.
    c.engine->PressBack();
    c.Wait(0.4);
    EXPECT_EQ(c.gm->navigator.curPanel, c.gm->navigator.Panel<MainPanel>());
}

TEST(ProfileLocker, TappingATileSendsItsIdAndTheAnswerMovesTheWornMark) {
    Connected l;
    l.c.gm->account.profile.LastFrame = 1;
    l.c.Open();
    l.c.Profile().SwitchPage(ProfilePanel::Frames);
    ASSERT_EQ(l.c.Tile(0).itemID, 21);
    EXPECT_NE(l.c.Tile(0).color, ShopItemRegular::kEquipped);
    EXPECT_EQ(l.c.Tile(1).color, ShopItemRegular::kEquipped);
    l.c.Tile(1).Click();  // worn already: nothing to ask
    l.c.Tile(0).Click();
    EXPECT_EQ(l.Sent(), (std::vector<Bytes>{{D::FT_LOBBY, D::LOBBY_ITEMSELECT, 21, 0}}));

    l.c.Feed(protocol::Encode(lobby::ItemSelect{.itemId = 21}));
    l.c.Frame();
    EXPECT_EQ(l.c.Profile().lastPage, ProfilePanel::Frames);
    EXPECT_EQ(l.c.Tile(0).color, ShopItemRegular::kEquipped);
    EXPECT_NE(l.c.Tile(1).color, ShopItemRegular::kEquipped);
    EXPECT_EQ(l.c.Profile().imgFrame->sprite, "frame_2_out");

    // An emote tile puts its emote into the emote bar shown above the tab.
    l.c.Profile().SwitchPage(ProfilePanel::Emotes);
    EXPECT_FALSE(l.c.Profile().emoteSlots[0]->active());
    l.c.Tile(2).Click();
    l.c.Frame();
    EXPECT_TRUE(l.c.Profile().emoteSlots[0]->active());
    EXPECT_EQ(l.c.Profile().emoteSlots[0]->sprite, "emote_1_2");
}

TEST(ProfilePage, ShowsTheProfileTheLobbySent) {
    Client c;
    c.Start();
    c.Feed(protocol::Encode(lobby::MyInfo{.nick = "<b>ana</b>",
                                          .nickQueue = 7,
                                          .level = 12,
                                          .exp = 50,
                                          .levelExp = 200,
                                          .rank = 3,
                                          .mostPlayed = D::ROLE_HEALER,
                                          .winRatio = 537,
                                          .mask = 2,
                                          .frame = 1,
                                          .background = 2,
                                          .chalice = 9,
                                          .eloRate = 1000,
                                          .showRank = 1}));
    c.Open();
    ProfilePanel& p = c.Profile();
    EXPECT_EQ(p.txtName->text, "<noparse><b>ana</b>#0007</noparse>") << "a nick shows literally";
    EXPECT_EQ(p.txtLevel->text, "12");
    EXPECT_EQ(p.txtLevelLower->text, "12");
    EXPECT_EQ(p.txtElo->text, "1000");
    EXPECT_FLOAT_EQ(p.sliderElo->fillAmount, 0.5f);
    EXPECT_EQ(p.imgRank->sprite, "rank_3");
    EXPECT_EQ(p.imgRankLower->sprite, "rank_3");
    EXPECT_EQ(p.txtBestRole->text, "HEALER");
    EXPECT_EQ(p.txtWinRatio->text, "53.7%");
    EXPECT_EQ(p.txtChalice->text, "x9");
    EXPECT_EQ(p.imgMask->sprite, "mask_2");
    EXPECT_EQ(p.imgFrame->sprite, "frame_1_out");
    EXPECT_EQ(p.imgBackGround->sprite, "frame_2_back");
    EXPECT_EQ(p.btnShowRank->color, ProfilePanel::kToggleOn);
    EXPECT_EQ(p.btnShowLevel->color, ProfilePanel::kToggleOff);
    c.Wait(2.1);
    EXPECT_FLOAT_EQ(p.sliderLevel->fillAmount, 0.25f) << "the bar fills to Exp / LevelExp";

    // A rise of level while the screen is shown turns and grows the level.
    c.Feed(protocol::Encode(lobby::Exp{.level = 13, .exp = 0, .levelExp = 300}));
    c.Wait(0.1);
    EXPECT_GT(p.txtLevel->scale.x, 1.0f);
    EXPECT_GT(p.txtLevel->rotation, 0.0f);
    c.Wait(0.4);
    EXPECT_EQ(p.txtLevel->text, "13");
    EXPECT_FLOAT_EQ(p.txtLevel->scale.x, 1.0f);
    EXPECT_FLOAT_EQ(p.txtLevel->rotation, 0.0f);
    c.Feed(protocol::Encode(lobby::Chalice{.chalice = 4}));
    EXPECT_EQ(p.txtChalice->text, "x4");

    // The back button returns to the main menu.
    c.Find<ui::Button>("profilePanel/btnBack")->Click();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, c.gm->navigator.Panel<MainPanel>());
}

TEST(ProfilePage, TheAboutTextIsMaskedCutAndSentAsOneBytePrefixedText) {
    struct Case {
        const char* name;
        std::string typed;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"plain", "I lie well", "I lie well"},
        {"a banned word is masked", "oh damn it", "oh **** it"},
        {"empty", "", ""},
        {"overlong: cut where the length byte ends", std::string(300, 'z'), std::string(255, 'z')},
        {"tags are sent as typed", "<b>bold</b>", "<b>bold</b>"},
    };
    Connected l;
    l.c.Open();
    ProfilePanel& p = l.c.Profile();
    p.SwitchPage(ProfilePanel::ProfilePage);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        p.inputAbout->SetTextWithoutNotify(k.typed);
        l.c.Find<ui::Button>("profilePanel/profilePage/btnUpdateAbout")->Click();
        // Sized first: an insert after a short list trips the optimiser's bounds warning.
        Bytes expected(3 + k.sent.size());
        expected[0] = D::FT_LOBBY;
        expected[1] = D::LOBBY_PROFILEABOUT;
        expected[2] = static_cast<std::uint8_t>(k.sent.size());
        std::copy(k.sent.begin(), k.sent.end(), expected.begin() + 3);
        EXPECT_EQ(l.Sent(), (std::vector<Bytes>{expected}));
        EXPECT_EQ(p.inputAbout->text(), k.sent) << "the field shows what was sent";
    }
    // The server's echo, however long, fills the field as plain text.
    l.c.Feed(protocol::Encode(lobby::ProfileAbout{.about = "<i>x</i>" + std::string(400, 'y')}));
    EXPECT_EQ(p.inputAbout->text().substr(0, 8), "<i>x</i>");
    EXPECT_EQ(p.inputAbout->text().size(), profile::kAboutMax);
}

TEST(ProfilePage, TheShowRankChoiceIsSentAndHighlighted) {
    Connected l;
    l.c.Open();
    ProfilePanel& p = l.c.Profile();
    p.SwitchPage(ProfilePanel::ProfilePage);
    p.btnShowRank->Click();
    EXPECT_EQ(p.btnShowRank->color, ProfilePanel::kToggleOn);
    EXPECT_EQ(p.btnShowLevel->color, ProfilePanel::kToggleOff);
    p.btnShowLevel->Click();
    EXPECT_EQ(p.btnShowLevel->color, ProfilePanel::kToggleOn);
    EXPECT_EQ(p.btnShowRank->color, ProfilePanel::kToggleOff);
    EXPECT_EQ(l.Sent(), (std::vector<Bytes>{{D::FT_LOBBY, D::LOBBY_PROFILESHOWRANK, 1},
                                            {D::FT_LOBBY, D::LOBBY_PROFILESHOWRANK, 0}}));
    // The choice holds through the frames that follow it.
    l.c.Frames(3);
    EXPECT_EQ(p.btnShowLevel->color, ProfilePanel::kToggleOn);
}

TEST(ProfilePage, TheChaliceButtonOpensTheShopOnItsChalices) {
    Client c;
    c.Start();
    c.Open();
    c.Profile().SwitchPage(ProfilePanel::ProfilePage);
    c.Find<ui::Button>("profilePanel/profilePage/btnShopChalice")->Click();
    c.Wait(0.3);
    ShopPanel& shopPanel = *c.gm->navigator.Find<ShopPanel>();
    EXPECT_EQ(c.gm->navigator.curPanel, &shopPanel);
    EXPECT_EQ(shopPanel.lastPage, ShopPanel::Chalice);
}

}  // namespace
