// The shop screen on a headless client: the tabs built from a small catalogue,
// the purchases against a scripted lobby server (the bytes sent and what the
// screens show after its answers), equipping from the locker and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "economy/Items.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Lobby.h"
#include "protocol/Shop.h"
#include "session/Account.h"
#include "session/EmoteBar.h"
#include "session/FakeServer.h"
#include "session/LobbyViews.h"
#include "session/MainPanel.h"
#include "session/TestClient.h"
#include "shop/PopUpProductPanel.h"
#include "shop/ShopItemPack.h"
#include "shop/ShopItemRegular.h"
#include "shop/ShopPanel.h"
#include "ui/PopUpNoticePanel.h"
#include "ui/Theme.h"

namespace {

namespace Define = FTServerCore::Define;
namespace shop = protocol::shop;
using Bytes = std::vector<std::uint8_t>;

// Builds one catalogue entry. The type and rank letters go into the record as their character
// codes, and the group, pass and season fields keep their defaults, so Catalogue sets those
// through v.back() straight after each push.
shop::Item I(std::int16_t id, char type, std::uint8_t gameId, char rank, std::int32_t price,
             bool isCoin, bool inShop = true) {
    return {.id = id,
            .type = static_cast<std::uint8_t>(type),
            .gameId = gameId,
            .rank = static_cast<std::uint8_t>(rank),
            .inShop = inShop,
            .price = price,
            .isCoin = isCoin};
}

// A small catalogue whose tabs say in which order entries are listed.
shop::List Catalogue() {
    shop::List m;
    auto& v = m.items;
    v.push_back(I(10, 'M', 1, 'C', 500, true));
    // Mask 10 and stone 40 carry the same group id, which makes them the two contents of pack 1.
    v.back().groupId = 1;
    v.push_back(I(11, 'M', 2, 'M', 200, false));
    // Not for sale: inShop is false and the price is 0, so this mask reaches its tab through the
    // level pass alone and is listed after the sold ones, although it arrived before 13.
    v.push_back(I(12, 'M', 3, 'R', 0, false, false));
    v.back().inLevelPass = true;
    // 'X' is no known rarity letter. The entry is still listed and can still be bought for coins,
    // but its tile has neither badge nor currency icon.
    v.push_back(I(13, 'M', 4, 'X', 100, true));
    v.push_back(I(14, 'M', 200, 'C', 100, true));  // no such mask in the content
    v.push_back(I(20, 'F', 1, 'E', 40, false));    // in the shop and in the cult pass
    v.back().inCultPass = true;
    v.back().season = 2;
    v.push_back(I(21, 'F', 2, 'L', 0, false, false));
    v.back().inCultPass = true;
    v.back().season = 2;
    v.push_back(I(30, 'B', 1, 'R', 300, true));
    v.push_back(I(40, 'T', 1, 'C', 250, true));
    v.back().groupId = 1;
    v.push_back(I(50, 'E', 1, 'E', 60, false));
    // Differs from entry 50 in being out of the shop and in no pass, so the packs tab must leave
    // it out.
    v.push_back(I(51, 'E', 2, 'E', 60, false, false));
    v.push_back(I(60, 'C', 0, 'R', 15, false));
    // Still listed in the chalice tab, but buying it must be refused whatever the balance is.
    v.push_back(I(61, 'C', 1, 'R', 0, false));  // a price of zero
    // The discount field is the amount paid, not the amount taken off: pack 1 shows 100 struck
    // through and costs 60 gems.
    m.groups = {{.id = 1, .price = 100, .discount = 60},
                {.id = 2, .price = 50, .discount = 30},    // no entry: owned
                {.id = 77, .price = 50, .discount = 30}};  // no pack record
    return m;
}

struct Client : qvtest::TestClient {
    using qvtest::TestClient::TestClient;
    // Hands the packet straight to the client and runs one frame, so it works without a
    // connection. Tests that need the real path through the socket use lobby.Send and WaitQueued
    // instead.
    void Feed(const FTServerCore::FPacket& p) {
        Receive(p);
        Frame();
    }
    ShopPanel& Shop() const { return *gm->navigator.Find<ShopPanel>(); }
    PopUpProductPanel& Product() const { return *Shop().popUpProductPanel; }
    // The catalogue goes in before the owned list because owned ids are checked against it; the
    // other way round, each of them would be an id the catalogue lacks.
    void Start(std::vector<std::int16_t> owned = {}, int coins = 1000, int gems = 100) {
        Frame();
        Feed(protocol::Encode(Catalogue()));
        Feed(protocol::Encode(shop::Owned{.items = std::move(owned)}));
        Feed(protocol::Encode(protocol::lobby::CoinGem{.coin = coins, .gem = gems}));
    }
    void OpenShop() {
        gm->navigator.OpenPanel(&Shop(), false);
        Wait(0.3);
    }
    // Returns the ids of a tab's tiles in display order. It leaves the shop on that tab, and
    // checks made after a call rely on that.
    std::vector<std::int16_t> TabIds(int tab) {
        Shop().SwitchPage(tab);
        std::vector<std::int16_t> ids;
        for (ui::Button* b : Shop().pageItems) {
            if (auto* r = dynamic_cast<ShopItemRegular*>(b)) ids.push_back(r->itemID);
            // An offer tile stands for a whole pack and gives its pack id. The same tile type also
            // shows a single emote pack, where packID is kNoPack and the item id counts: 50 on the
            // packs tab.
            if (auto* p = dynamic_cast<ShopItemPack*>(b))
                ids.push_back(p->packID != ShopItemPack::kNoPack ? p->packID : p->itemID);
        }
        return ids;
    }
    // The index is a position in the open tab, not an item id. Switch to a tab of regular tiles
    // first; the offers tab needs Banner instead.
    ShopItemRegular& Tile(int i) { return *dynamic_cast<ShopItemRegular*>(Shop().pageItems[i]); }
    ShopItemPack& Banner(int i) { return *dynamic_cast<ShopItemPack*>(Shop().pageItems[i]); }
    bool NoticeShown() const { return ActiveInTree("popUpNoticePanel"); }
    std::string Notice() const { return gm->popUpNoticePanel->NoticeText->text; }
};

TEST(ShopTabs, EachTabListsItsEntriesInTheOrderTheyArrived) {
    Client c;
    c.Start();
    c.OpenShop();
    EXPECT_EQ(c.Shop().lastPage, 0) << "the shop opens on the offers";
    // These are pack ids. Group 77 is missing because the content has no pack record for it, while
    // pack 2 stays although it has no entries.
    EXPECT_EQ(c.TabIds(ShopPanel::Offer), (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(c.TabIds(ShopPanel::Packs), (std::vector<std::int16_t>{50}));
    // Sold first, then earned from a pass; a mask the content lacks is left out.
    EXPECT_EQ(c.TabIds(ShopPanel::Mask), (std::vector<std::int16_t>{10, 11, 13, 12}));
    EXPECT_EQ(c.TabIds(ShopPanel::Chalice), (std::vector<std::int16_t>{60, 61}));
    // Entry 20 appears twice, once among the sold frames and once among those of the cult pass; 21
    // is in the pass alone.
    EXPECT_EQ(c.TabIds(ShopPanel::Frame), (std::vector<std::int16_t>{20, 20, 21}));
    EXPECT_EQ(c.TabIds(ShopPanel::BackGround), (std::vector<std::int16_t>{30}));
    EXPECT_EQ(c.TabIds(ShopPanel::Stone), (std::vector<std::int16_t>{40}));
    // The checks from here to the offer tab's look read the state left by the last TabIds call,
    // with the stone tab open.
    EXPECT_TRUE(c.Shop().shopRegularTab->active());
    EXPECT_EQ(c.Shop().shopRegularTab->cellSize, (ui::Vec2{353, 497}));
    EXPECT_EQ(c.Shop().tabLook[ShopPanel::Stone], std::string(ShopPanel::kBtnOn));
    EXPECT_EQ(c.Shop().tabLook[ShopPanel::Offer], std::string(ShopPanel::kBtnOfferOff));

    // A tab past the last shows nothing, with every tab off.
    EXPECT_TRUE(c.TabIds(7).empty());
    EXPECT_FALSE(c.Shop().shopPackTab->active());
    EXPECT_FALSE(c.Shop().shopRegularTab->active());
    for (int i = 0; i < ShopPanel::kTabs; ++i)
        EXPECT_NE(c.Shop().tabLook[i], std::string(ShopPanel::kBtnOn)) << i;
    // -1 opens the last tab asked for.
    c.Shop().SwitchPage(ShopPanel::Frame);
    // Frame was opened just before, so -1 has a known tab to return to: its three tiles, in cells
    // 765 high instead of the 497 of the stone tab.
    c.Shop().SwitchPage(-1);
    EXPECT_EQ(c.Shop().lastPage, ShopPanel::Frame);
    EXPECT_EQ(c.Shop().pageItems.size(), 3u);
    EXPECT_EQ(c.Shop().shopRegularTab->cellSize, (ui::Vec2{353, 765}));
}

TEST(ShopTabs, TilesShowRarityPassBadgesAndPrices) {
    Client c;
    c.Start({10});
    c.OpenShop();
    c.Shop().SwitchPage(ShopPanel::Mask);
    // Tiles follow the tab order 10, 11, 13, 12, so index 0 is the owned mask. Its price text
    // gives way to the owned label, but the coin icon's sprite is still set.
    EXPECT_EQ(c.Tile(0).txtCoin->text, "Owned");
    EXPECT_TRUE(c.Tile(0).imgOwned->active());
    EXPECT_EQ(c.Tile(0).imgCoin->sprite, "iconCoin");
    // Mythic: badge 4, priced in gems.
    EXPECT_TRUE(c.Tile(1).imgRank->active());
    EXPECT_EQ(c.Tile(1).imgRank->color, ui::theme().color.rarity[4]);
    EXPECT_EQ(c.Tile(1).txtCoin->text, "200");
    EXPECT_EQ(c.Tile(1).imgCoin->sprite, "iconGem");
    EXPECT_FALSE(c.Tile(1).imgOwned->active());
    // An unknown rarity letter: no badge and no currency icon.
    EXPECT_FALSE(c.Tile(2).imgRank->active());
    EXPECT_FALSE(c.Tile(2).imgCoin->active());
    // Earned from the level pass: its badge, no price.
    EXPECT_TRUE(c.Tile(3).imgOwned->active());
    EXPECT_FALSE(c.Tile(3).imgCoin->active());
    EXPECT_EQ(c.Tile(3).txtCoin->text, "Level pass");

    // In the shop and in the cult pass of season 2: both tiles show the badge.
    c.Shop().SwitchPage(ShopPanel::Frame);
    // Tiles 0 and 1 are both entry 20 and tile 2 is entry 21. The pass label wins over the 40 gems
    // that entry 20 would cost in the shop.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.Tile(i).txtCoin->text, "Cult Pass 2");
        EXPECT_FALSE(c.Tile(i).imgCoin->active());
        EXPECT_TRUE(c.Tile(i).imgOwned->active());
    }

    c.Shop().SwitchPage(ShopPanel::Offer);
    EXPECT_EQ(c.Banner(0).txtCoin->text, "<color=grey><s>100</s></color> - 60");
    EXPECT_EQ(c.Banner(1).txtCoin->text, "Owned") << "a pack with no entries counts as owned";
    EXPECT_EQ(c.Banner(0).banner->sprite, "pack_1_banner");
}

TEST(ShopTabs, TheWornMaskIsTintedInTheLockerButNotInTheShop) {
    Client c;
    c.Start({10, 11});
    // The profile stores the mask's game id, not its catalogue id: 1 here means entry 10, and
    // entry 11 has game id 2.
    c.gm->account.profile.LastMask = 1;
    c.OpenShop();
    c.Shop().SwitchPage(ShopPanel::Mask);
    EXPECT_NE(c.Tile(0).color, ShopItemRegular::kEquipped);
    // A tile made with TileScreen::Profile behaves as in the locker, so the test needs no profile
    // screen. One tile is enough, since CreateItem can load another entry into it.
    auto& locker = c.engine->canvas().Add<ShopItemRegular>(
        "locker", c.gm->LobbyParts(),
        ShopCatalogue{c.gm->Items, c.gm->ItemGroupTable, c.gm->OwnedItems}, TileScreen::Profile,
        ui::Vec2{353, 497});
    ASSERT_TRUE(locker.CreateItem(10));
    EXPECT_EQ(locker.color, ShopItemRegular::kEquipped);
    ASSERT_TRUE(locker.CreateItem(11));
    // Reloading the tile with a mask that is not worn must also take the tint off again.
    EXPECT_NE(locker.color, ShopItemRegular::kEquipped);
}

// One purchase: what the pop-up is opened on, the balances, and what is sent.
struct Purchase {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing, so they convert to it.
    void (*open)(PopUpProductPanel&);
    int coins, gems;
    Bytes sent;          // empty: nothing is sent
    const char* notice;  // the notice's text, or null for none
    // With null, the test checks just that spendGem was not played; other sounds are not ruled
    // out.
    const char* sound;   // played after sending
};

// Sent bytes are two that name the request, 6 3 for an item and 6 4 for a pack, then the id as 16
// bits, low byte first: item 10 is 10, 0. The rows that fall one short hold 9999 of the other
// currency, so a check against the wrong balance would let them through. The last two rows have
// plenty of both, so their refusal cannot come from the balance.
const Purchase kPurchases[] = {
    {"mask for coins",
     [](PopUpProductPanel& p) { p.LoadProduct(10); },
     1000,
     0,
     {6, 3, 10, 0},
     nullptr,
     "spendCoin"},
    {"mask for gems",
     [](PopUpProductPanel& p) { p.LoadProduct(11); },
     0,
     200,
     {6, 3, 11, 0},
     nullptr,
     "spendGem"},
    {"mask for gems, one short",
     [](PopUpProductPanel& p) { p.LoadProduct(11); },
     9999,
     199,
     {},
     "You do not have enough gems.",
     nullptr},
    {"mask for coins, one short",
     [](PopUpProductPanel& p) { p.LoadProduct(13); },
     99,
     9999,
     {},
     "You do not have enough coins.",
     nullptr},
    {"pack", [](PopUpProductPanel& p) { p.LoadPack(1); }, 0, 60, {6, 4, 1, 0}, nullptr, "spendGem"},
    {"pack, one gem short",
     [](PopUpProductPanel& p) { p.LoadPack(1); },
     9999,
     59,
     {},
     "You do not have enough gems.",
     nullptr},
    {"emote pack",
     [](PopUpProductPanel& p) { p.LoadEmote(50); },
     0,
     60,
     {6, 3, 50, 0},
     nullptr,
     "spendGem"},
    {"chalice offer",
     [](PopUpProductPanel& p) { p.LoadChalice(60); },
     0,
     15,
     {6, 3, 60, 0},
     nullptr,
     "spendGem"},
    {"chalice offer priced zero",
     [](PopUpProductPanel& p) { p.LoadChalice(61); },
     999,
     999,
     {},
     nullptr,
     nullptr},
    {"frame of the cult pass",
     [](PopUpProductPanel& p) { p.LoadProduct(20); },
     999,
     999,
     {},
     nullptr,
     nullptr},
};

TEST(ShopPurchases, EachIsCheckedAgainstTheBalanceAndSentByteExact) {
    for (const Purchase& k : kPurchases) {
        SCOPED_TRACE(k.name);
        // Each row gets its own server and client, so frames, sounds and balances from one
        // purchase cannot reach the next.
        qvtest::FakeServer lobby;
        Client c(lobby.port());
        c.Start({}, k.coins, k.gems);
        ASSERT_TRUE(c.gm->link.Lobby().Connect());
        ASSERT_TRUE(lobby.WaitConnections(1));
        c.OpenShop();
        // Empties the list of played sounds, so that what is taken later comes from the purchase
        // and not from opening the shop.
        c.audio->TakePlayed();
        k.open(c.Product());
        // The pop-up opens for each row, including those that cannot be bought; the refusal comes
        // at the buy button.
        ASSERT_TRUE(c.Product().ActiveInTree());
        c.Product().btnBuy->Click();
        c.Frames(2);
        // A marker after it: the first frame the server sees is the buy
        // request, or the marker when nothing was sent.
        c.gm->link.SendLobby(protocol::Encode(shop::BuyCultLevelRequest{}));
        ASSERT_TRUE(lobby.WaitFrames(0, 1));
        // 6, 8 is the marker request. Seeing it first proves that nothing was sent before it,
        // without having to wait for a timeout.
        const Bytes expected = k.sent.empty() ? Bytes{6, 8} : k.sent;
        EXPECT_EQ(lobby.Frames(0).front(), expected);
        if (!k.sent.empty()) {
            EXPECT_FALSE(c.Product().ActiveInTree()) << "closed once the request is sent";
        }
        EXPECT_EQ(c.NoticeShown(), k.notice != nullptr);
        if (k.notice) {
            EXPECT_EQ(c.Notice(), k.notice);
        }
        const auto played = c.audio->TakePlayed();
        if (k.sound)
            EXPECT_NE(std::find(played.begin(), played.end(), k.sound), played.end());
        else
            EXPECT_EQ(std::find(played.begin(), played.end(), "spendGem"), played.end());
    }
}

TEST(ShopPurchases, TheServersAnswerRebuildsTheOpenTabAndEveryBalance) {
    qvtest::FakeServer lobby;
    Client c(lobby.port());
    c.Start({}, 1000, 100);
    ASSERT_TRUE(c.gm->link.Lobby().Connect());
    ASSERT_TRUE(lobby.WaitConnections(1));
    c.OpenShop();
    c.Shop().SwitchPage(ShopPanel::Mask);
    c.Tile(0).Click();
    ASSERT_TRUE(c.Product().ActiveInTree());
    EXPECT_EQ(c.Product().lbBuy->text, "BUY");
    c.Product().btnBuy->Click();
    // The request must have reached the server before the answers go out, as in a real exchange.
    ASSERT_TRUE(lobby.WaitFrames(0, 1));

    // The new owned list rebuilds the open tab, and the balance packet then updates the coin
    // counters: 1000 less the mask's 500.
    lobby.Send(0, protocol::Encode(shop::Owned{.items = {10}}));
    lobby.Send(0, protocol::Encode(protocol::lobby::CoinGem{.coin = 500, .gem = 100}));
    ASSERT_TRUE(c.WaitQueued(2));
    c.Frames(3);
    EXPECT_EQ(c.Shop().lastPage, ShopPanel::Mask);
    EXPECT_EQ(c.Tile(0).txtCoin->text, "Owned");
    EXPECT_TRUE(c.Tile(0).imgOwned->active());
    EXPECT_EQ(c.Shop().txtCoin->text, "500");
    // The shop's own counter is right after three frames, but the main menu's is checked only
    // after a further 2.1 seconds.
    c.Wait(2.1);
    EXPECT_EQ(c.gm->mainPanel->txtCoin->text, "500");
    // Now owned: its pop-up offers nothing to buy.
    c.Tile(0).Click();
    EXPECT_EQ(c.Product().lbBuy->text, "Owned");
    EXPECT_FALSE(c.Product().BuyEnabled());
    // Click reports whether the button took the tap, so false shows that an owned item cannot be
    // bought a second time.
    EXPECT_FALSE(c.Product().btnBuy->Click());
}

TEST(ShopPurchases, AnOwnedListElsewhereOnlyReplacesTheList) {
    Client c;
    c.Start();
    c.OpenShop();
    // Leaving the shop on a tab other than the first gives the last check its meaning: lastPage
    // must go back to 0 and not stay on the frames.
    c.Shop().SwitchPage(ShopPanel::Frame);
    c.gm->navigator.OpenPanel(c.gm->mainPanel, true);
    c.Wait(0.3);
    // Arrives while the main menu is shown, so there is no open shop tab to rebuild.
    c.Feed(protocol::Encode(shop::Owned{.items = {30}}));
    c.Frames(2);
    EXPECT_TRUE(c.gm->OwnedItems.IsOwned(30));
    // Shown again, it starts on the offers, built from the new list.
    c.OpenShop();
    EXPECT_EQ(c.Shop().lastPage, 0);
}

TEST(ShopPopUp, TheMaskPreviewTurnsAfterASecondAndStopsWhenClosed) {
    Client c;
    c.Start();
    c.OpenShop();
    c.Product().LoadProduct(10);
    EXPECT_EQ(c.Product().lbTitle->text, "MASK");
    EXPECT_TRUE(c.Product().imgMask->active());
    c.Wait(1.0);
    // The figures fit a steady 22.5 degrees a second after the first second: 22.5 at 2 s, 45 at 3
    // s, then back through 0 at 5 s. The tolerances leave room for the length of a frame.
    EXPECT_NEAR(c.Product().previewAngle, 0, 1);
    c.Wait(1.0);
    EXPECT_NEAR(c.Product().previewAngle, 22.5, 1.5);
    c.Wait(3.0);  // half way through the turn to -45
    EXPECT_NEAR(c.Product().previewAngle, 0, 1.5);
    c.Product().btnClose->Click();
    EXPECT_FALSE(c.Product().ActiveInTree());
    EXPECT_FALSE(c.Product().imgMask->active());
    // A frame shows no preview and its rarity's look.
    c.Product().LoadProduct(20);
    EXPECT_FALSE(c.Product().imgMask->active());
    // Rarity letters map to places in the theme's colours: 'E' is 2 here, as 'M' is 4 on the mask
    // tile.
    EXPECT_EQ(c.Product().LeftSide->color, ui::theme().color.rarity[2]);
    // The number is the entry's season. Belonging to the cult pass turns buying off even though
    // frame 20 is also in the shop at 40 gems.
    EXPECT_EQ(c.Product().lbBuy->text, "Pass 2");
    EXPECT_FALSE(c.Product().BuyEnabled());
}

TEST(ShopBadInput, UnknownIdsShowNothingAndAreLoggedOnce) {
    Client c;
    c.Start();
    c.OpenShop();
    // Capturing starts after the setup, so messages logged while the catalogue was loading cannot
    // satisfy the checks below.
    engine::LogCapture log;
    c.Product().LoadProduct(999);
    c.Product().LoadPack(77);
    c.Product().LoadEmote(60);  // a chalice offer is no emote pack
    EXPECT_FALSE(c.Product().ActiveInTree());
    EXPECT_TRUE(log.Contains("no product 999"));
    EXPECT_TRUE(log.Contains("no pack 77"));
    // An id missing from the catalogue sits beside a known one, and the message must name just the
    // missing one.
    c.Feed(protocol::Encode(shop::Owned{.items = {10, 4242}}));
    EXPECT_TRUE(log.Contains("SHOP_OWNED: ids the catalogue lacks are shown nowhere: 4242"));
    // A price of zero is never asked for.
    c.Product().LoadChalice(61);
    // Calls Buy directly and not through the button, so the check on the price is reached whatever
    // state the button is in.
    c.Product().Buy();
    EXPECT_TRUE(log.Contains("price 0 is no price"));
}

// The locker (the profile screen's tabs) equips what it shows.
struct Locker {
    // Must stay declared before the client: members are built in this order and the client needs
    // the port. They are destroyed in reverse, so the client goes before its server.
    qvtest::FakeServer lobby;
    Client c{lobby.port()};
    // Not owned here; it points at the tile added to the client's canvas in the constructor.
    ShopItemRegular* tile = nullptr;
    Locker() {
        c.Start({10, 11, 20, 21, 50});
        // A game id again: 1 is the frame of entry 20, so that one is worn and 21, with game id 2,
        // is not.
        c.gm->account.profile.LastFrame = 1;
        tile = &c.engine->canvas().Add<ShopItemRegular>(
            "locker", c.gm->LobbyParts(),
            ShopCatalogue{c.gm->Items, c.gm->ItemGroupTable, c.gm->OwnedItems}, TileScreen::Profile,
            ui::Vec2{353, 497});
    }
};

TEST(ShopLocker, TappingTheWornFrameSendsNothingAndAnotherSendsItsId) {
    Locker l;
    ASSERT_TRUE(l.c.gm->link.Lobby().Connect());
    ASSERT_TRUE(l.lobby.WaitConnections(1));
    ASSERT_TRUE(l.tile->CreateItem(20));  // frame GameID 1: worn
    l.tile->Click();
    ASSERT_TRUE(l.tile->CreateItem(21));  // frame GameID 2
    l.tile->Click();
    ASSERT_TRUE(l.lobby.WaitFrames(0, 1));
    // Comparing the whole list, not just its first frame, also proves that the tap on the worn
    // frame sent nothing. Item 21 follows the two request bytes, low byte first.
    EXPECT_EQ(l.lobby.Frames(0), (std::vector<Bytes>{{2, 6, 21, 0}}));
    // The slot changes only with the server's answer.
    EXPECT_EQ(l.c.gm->account.profile.LastFrame, 1);
    // The answer carries the catalogue id 21, which the client turns into the frame's game id 2
    // for the profile.
    l.c.Feed(protocol::Encode(protocol::lobby::ItemSelect{.itemId = 21}));
    EXPECT_EQ(l.c.gm->account.profile.LastFrame, 2);
}

TEST(ShopLocker, AnEmoteTogglesItsSlotOfTheEmoteBar) {
    Locker l;
    EmoteBar& bar = l.c.gm->account.emotesInGame;
    // A slot holds a pack's game id and an emote's index in it: {1, 2} is emote 2 of entry 50, the
    // same one the tile is loaded with below.
    bar[3] = {1, 2};
    ASSERT_TRUE(l.tile->CreateItem(50, 2));
    EXPECT_EQ(l.tile->color, ShopItemRegular::kEquipped);
    // Taken before the tap because the check is on the difference: one toggle must reload the
    // emote row exactly once.
    const auto reloads = l.c.gm->lobbyViews.profile.emoteRowReloads;
    l.tile->Click();
    EXPECT_TRUE(bar[3].Empty());
    EXPECT_NE(l.tile->color, ShopItemRegular::kEquipped);
    EXPECT_EQ(l.c.gm->lobbyViews.profile.emoteRowReloads, reloads + 1);
    // The change is also stored at once, under the player's GameID, so loading the bar again gives
    // the same slots.
    EXPECT_EQ(LoadEmoteBar(l.c.engine->prefs(), l.c.gm->account.profile.GameID), bar);
    // Again: the first free slot takes it.
    l.tile->Click();
    // The emote does not return to slot 3, where it was; the search starts at the front and slot 0
    // is free.
    EXPECT_EQ(bar[0], (EmoteBarSlot{1, 2}));
    // With every slot taken by others, nothing changes.
    for (auto& s : bar) s = {0, 0};
    // {0, 0} counts as a taken slot, not an empty one, so the tap finds neither its own emote to
    // remove nor room to add it.
    l.tile->Click();
    for (const auto& s : bar) EXPECT_EQ(s, (EmoteBarSlot{0, 0}));
}

}  // namespace
