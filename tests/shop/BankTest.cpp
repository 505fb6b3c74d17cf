// The bank on a headless client: its two tabs from the content's bundles and
// the store's products, purchases against a scripted lobby server (the bytes
// sent and what the screens show after its answers) through a scripted
// store, and bad input from the store, the server and the stored record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "economy/Bundles.h"
#include "economy/Purchaser.h"
#include "engine/DevReceipt.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Lobby.h"
#include "protocol/Shop.h"
#include "session/FakeServer.h"
#include "session/LoadingScreenPanel.h"
#include "session/LobbyViews.h"
#include "session/MainPanel.h"
#include "session/TestClient.h"
#include "shop/BankPanel.h"
#include "shop/PopUpProductPanel.h"
#include "shop/ShopItemPack.h"
#include "shop/ShopItemRegular.h"
#include "ui/PopUpNoticePanel.h"

namespace {

namespace shop = protocol::shop;
using Bytes = std::vector<std::uint8_t>;
using economy::PendingPurchase;

std::string Product(int gems) {
    return economy::GemProductId(ClientOptions{}.storeProductPrefix, gems);
}

Bytes GemRequest(const std::string& receipt) {
    return protocol::Encode(shop::BuyGemRequest{.receipt = receipt}).PayloadBytes();
}

struct Client : qvtest::TestClient {
    explicit Client(int port = 1, std::unique_ptr<engine::FakeStore> s = nullptr,
                    const std::vector<std::pair<std::string, std::string>>& prefs = {})
        : qvtest::TestClient(port, prefs, std::move(s)) {
        Frame();
    }
    void Feed(const FTServerCore::FPacket& p) {
        Receive(p);
        Frame();
    }
    BankPanel& Bank() const { return *gm->navigator.Find<BankPanel>(); }
    PopUpProductPanel& Pop() const { return *Bank().popUpProductPanel; }
    economy::Purchaser& Purchases() const { return *gm->purchaser; }
    void Balances(int coins, int gems) {
        Feed(protocol::Encode(protocol::lobby::CoinGem{.coin = coins, .gem = gems}));
    }
    // Connected and signed in: what the store has is sent from here on.
    void SignIn(qvtest::FakeServer& lobby) {
        ASSERT_TRUE(gm->link.Lobby().Connect());
        ASSERT_TRUE(lobby.WaitConnections(1));
        Feed(protocol::Encode(protocol::lobby::Done{}));
    }
    // Through the main menu's button, as a player gets there.
    void OpenBank(bool coins) {
        gm->navigator.OpenPanel(gm->mainPanel, false);
        Wait(0.3);
        ASSERT_TRUE(
            Find<ui::Button>(coins ? "mainPanel/btnBankCoin" : "mainPanel/btnBankGem")->Click());
        Wait(0.3);
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (ui::Button* b : Bank().pageItems) {
            if (auto* r = dynamic_cast<ShopItemRegular*>(b)) ids.push_back(r->itemID);
            if (auto* p = dynamic_cast<ShopItemPack*>(b)) ids.push_back(p->itemID);
        }
        return ids;
    }
    ShopItemRegular* Grid(int i) const {
        return dynamic_cast<ShopItemRegular*>(Bank().pageItems.at(static_cast<std::size_t>(i)));
    }
    bool Loading() const { return gm->LoadingScreen->ActiveInTree(); }
    bool NoticeShown() const { return gm->popUpNoticePanel->ActiveInTree(); }
    std::vector<PendingPurchase> Stored() const {
        return economy::Purchaser::GetTransactions(engine->prefs());
    }
};

std::unique_ptr<engine::FakeStore> Store(const std::function<void(engine::FakeStore&)>& f) {
    auto s = std::make_unique<engine::FakeStore>();
    f(*s);
    return s;
}

TEST(BankTabs, CoinsFillTheGridThenTheWideListAndGemsShowWhatTheStoreSells) {
    Client c(1, Store([](engine::FakeStore& s) {
                 s.prices[Product(35)] = "€4.99";
                 s.unknown.insert(Product(80));
                 s.unavailable.insert(Product(150));
             }));
    c.OpenBank(true);
    ASSERT_TRUE(c.Bank().ActiveInTree());
    EXPECT_EQ(c.Bank().lastPage, BankPanel::Coins);
    EXPECT_EQ(c.Bank().coinLook, std::string(BankPanel::kBtnOn));
    EXPECT_EQ(c.Bank().gemLook, std::string(BankPanel::kBtnOff));
    // Seven coin bundles: six in the grid, the seventh a wide tile.
    EXPECT_EQ(c.Ids(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(c.Bank().itemView->content().children().size(), 6u);
    ASSERT_EQ(c.Bank().itemViewLong->content().children().size(), 1u);
    EXPECT_EQ(c.Grid(0)->txtCount->text, "1.000");
    EXPECT_EQ(c.Grid(0)->txtCoin->text, "10");
    EXPECT_TRUE(c.Grid(0)->imgCoin->active());
    EXPECT_EQ(c.Grid(0)->imgCoin->sprite, "iconGem");
    EXPECT_FALSE(c.Grid(0)->imgRank->active());
    auto* wide = dynamic_cast<ShopItemPack*>(c.Bank().pageItems.back());
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->txtTitle->text, "150.000");
    EXPECT_EQ(wide->txtCoin->text, "800");
    EXPECT_EQ(wide->banner->sprite, "coin_6");

    // The gem tab leaves out what the store does not sell now; the others
    // keep their table positions.
    c.Bank().btnGem->Click();
    EXPECT_EQ(c.Ids(), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(c.Grid(1)->txtCoin->text, "€4.99");
    EXPECT_EQ(c.Grid(1)->txtCount->text, "35");
    EXPECT_FALSE(c.Grid(1)->imgCoin->active()) << "the store's price carries its currency";
    EXPECT_EQ(c.Grid(1)->imgItem->sprite, "gem_1");

    // A page past the two shows nothing, with both tabs off; -1 opens the last.
    c.Bank().SwitchPage(2);
    EXPECT_TRUE(c.Bank().pageItems.empty());
    EXPECT_EQ(c.Bank().gemLook, std::string(BankPanel::kBtnOff));
    EXPECT_EQ(c.Bank().coinLook, std::string(BankPanel::kBtnOff));
    c.Bank().SwitchPage(BankPanel::Gems);
    c.Bank().SwitchPage(-1);
    EXPECT_EQ(c.Ids().size(), 4u);

    // Back, by its button and by the back key, to the main menu.
    c.Find<ui::Button>("bankPanel/btnBack")->Click();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->mainPanel));
    c.OpenBank(false);
    EXPECT_EQ(c.Bank().lastPage, BankPanel::Gems);
    c.engine->PressBack();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->mainPanel));
}

TEST(BankTabs, TheGemTabIsEmptyUntilTheStoreIsUpAndFillsWhenItComesUp) {
    Client c(1, Store([](engine::FakeStore& s) { s.holdInitialize = true; }));
    c.OpenBank(false);
    EXPECT_TRUE(c.Bank().pageItems.empty());
    EXPECT_FALSE(c.Purchases().BuyProductID(Product(35)));
    c.store->FinishInitialize(true);
    c.Frame();
    EXPECT_EQ(c.Ids(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(c.Grid(0)->txtCoin->text, "0.99 EUR");

    // A store that fails stays down, the tab empty, until a sign-in tries again.
    engine::LogCapture log;
    Client d(1, Store([](engine::FakeStore& s) { s.holdInitialize = true; }));
    d.OpenBank(false);
    d.store->FinishInitialize(false);
    d.Frame();
    EXPECT_TRUE(d.Bank().pageItems.empty());
    EXPECT_TRUE(log.Contains("OnInitializeFailed InitializationFailureReason:NoProductsAvailable"));
    EXPECT_EQ(d.store->initializeCalls, 1);
    d.Feed(protocol::Encode(protocol::lobby::Done{}));
    EXPECT_EQ(d.store->initializeCalls, 2);
}

// One purchase from the bank: the bundle's tile, the balance, the store's
// script, and what is sent (a function of the receipt the store made).
struct Purchase {
    const char* name;
    bool coinsPage;
    int tile;
    int gems;
    void (*script)(engine::FakeStore&);
    Bytes (*sent)(const std::string& receipt);  // empty: nothing is sent
    const char* notice;
    const char* sound;
    bool loading;      // the loading screen covers the wait for the answer
    std::size_t kept;  // purchases in the stored record afterwards
};

const Purchase kPurchases[] = {
    {"coin bundle", true, 1, 20, [](engine::FakeStore&) {},
     [](const std::string&) {
         return Bytes{6, 5, 1, 0};
     },
     nullptr, "earnCoin", false, 0},
    {"coin bundle, one gem short", true, 3, 69, [](engine::FakeStore&) {},
     [](const std::string&) { return Bytes{}; }, "You do not have enough gems.", nullptr, false, 0},
    {"wide coin bundle", true, 6, 800, [](engine::FakeStore&) {},
     [](const std::string&) {
         return Bytes{6, 5, 6, 0};
     },
     nullptr, "earnCoin", false, 0},
    {"gem bundle", false, 1, 0, [](engine::FakeStore&) {}, &GemRequest, nullptr, nullptr, true, 1},
    {"gem bundle with a long receipt", false, 2, 0,
     [](engine::FakeStore& s) {
         s.makeReceipt = [](const std::string&) { return std::string(1200, 'r'); };
     },
     [](const std::string&) {
         Bytes b(4 + 1200, 'r');
         b[0] = 6;
         b[1] = 6;
         b[2] = 0xB0;  // the receipt's length, 1200, little-endian
         b[3] = 0x04;
         return b;
     },
     nullptr, nullptr, true, 1},
    {"gem bundle cancelled in the store", false, 1, 0,
     [](engine::FakeStore& s) { s.failBuy = true; }, [](const std::string&) { return Bytes{}; },
     nullptr, nullptr, false, 0},
};

TEST(BankPurchases, EachIsCheckedAndSentByteExact) {
    for (const Purchase& k : kPurchases) {
        SCOPED_TRACE(k.name);
        qvtest::FakeServer lobby;
        Client c(lobby.port(), Store(k.script));
        c.Balances(1000, k.gems);
        c.SignIn(lobby);
        c.OpenBank(k.coinsPage);
        c.audio->TakePlayed();
        auto& tiles = c.Bank().pageItems;
        auto it = std::find_if(tiles.begin(), tiles.end(),
                               [&](ui::Button* b) { return b->name() == std::to_string(k.tile); });
        ASSERT_NE(it, tiles.end());
        (*it)->Click();
        ASSERT_TRUE(c.Pop().ActiveInTree());
        EXPECT_EQ(c.Pop().lbTitle->text, k.coinsPage ? "COIN" : "GEM");
        c.Pop().btnBuy->Click();
        c.Frames(2);
        // A marker after it: the first frame the server sees is the purchase,
        // or the marker when nothing was sent.
        c.gm->link.SendLobby(protocol::Encode(shop::BuyCultLevelRequest{}));
        ASSERT_TRUE(lobby.WaitFrames(0, 1));
        const auto& shelf = *c.store->shelf;
        const std::string receipt = shelf.open.empty() ? "" : shelf.open.back().receipt;
        const Bytes expected = k.sent(receipt).empty() ? Bytes{6, 8} : k.sent(receipt);
        EXPECT_EQ(lobby.Frames(0).front(), expected);
        EXPECT_EQ(c.NoticeShown(), k.notice != nullptr);
        if (k.notice) {
            EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, k.notice);
        }
        const auto played = c.audio->TakePlayed();
        if (k.sound) {
            EXPECT_NE(std::find(played.begin(), played.end(), k.sound), played.end());
        }
        EXPECT_EQ(c.Loading(), k.loading);
        EXPECT_EQ(c.Stored().size(), k.kept);
        EXPECT_EQ(c.Purchases().Pending().size(), k.kept);
    }
}

TEST(BankPurchases, TheServersAnswerFinishesAGemPurchaseAndTheBalancesFollow) {
    qvtest::FakeServer lobby;
    Client c(lobby.port());
    c.Balances(1000, 50);
    c.SignIn(lobby);
    c.OpenBank(false);
    c.Grid(1)->Click();
    c.Pop().btnBuy->Click();
    ASSERT_TRUE(lobby.WaitFrames(0, 1));
    ASSERT_EQ(c.store->shelf->open.size(), 1u);
    const engine::StorePurchase paid = c.store->shelf->open.front();
    EXPECT_EQ(c.Stored(), (std::vector<PendingPurchase>{{paid.productId, paid.receipt}}));
    EXPECT_TRUE(c.Loading());

    c.audio->TakePlayed();
    lobby.Send(0, protocol::Encode(protocol::lobby::Gem{.gem = 85}));
    lobby.Send(0, protocol::Encode(shop::BuyGem{.product = Product(35)}));
    ASSERT_TRUE(c.WaitQueued(2));
    c.Frames(3);
    EXPECT_FALSE(c.Loading());
    EXPECT_TRUE(c.Stored().empty());
    EXPECT_TRUE(c.store->shelf->open.empty());
    EXPECT_EQ(c.store->shelf->confirmed, (std::vector<engine::StorePurchase>{paid}));
    const auto played = c.audio->TakePlayed();
    EXPECT_NE(std::find(played.begin(), played.end(), "earnGem"), played.end());
    EXPECT_EQ(c.Bank().txtGem->text, "85");
    EXPECT_EQ(c.gm->lobbyViews.shop.gem, 85);
    c.Wait(2.1);
    EXPECT_EQ(c.gm->mainPanel->txtGem->text, "85");

    // Not confirmed (an empty answer): kept, and sent again at the next sign-in.
    c.Pop().btnBuy->Click();
    ASSERT_TRUE(lobby.WaitFrames(0, 2));
    lobby.Send(0, protocol::Encode(shop::BuyGem{}));
    ASSERT_TRUE(c.WaitQueued(1));
    c.Frames(2);
    EXPECT_FALSE(c.Loading());
    ASSERT_EQ(c.Stored().size(), 1u);
    EXPECT_EQ(c.store->shelf->open.size(), 1u);
    const std::string kept = c.Stored().front().receipt;
    // Sent again once: by the next sign-in, or already when the store told
    // of the open purchase again; either way once, and nothing more.
    const auto sent = [&] {
        const auto frames = lobby.Frames(0);
        return std::count(frames.begin(), frames.end(), GemRequest(kept));
    };
    c.Feed(protocol::Encode(protocol::lobby::Done{}));
    ASSERT_TRUE(lobby.WaitFrames(0, 3));
    EXPECT_EQ(sent(), 2);
    // A sign-in that finds it already on its way sends nothing more.
    c.Feed(protocol::Encode(protocol::lobby::Done{}));
    c.gm->link.SendLobby(protocol::Encode(shop::BuyCultLevelRequest{}));
    ASSERT_TRUE(lobby.WaitFrames(0, 4));
    EXPECT_EQ(lobby.Frames(0).back(), (Bytes{6, 8}));
    EXPECT_EQ(sent(), 2);
}

TEST(BankPurchases, APurchasePaidWhileSignedOutWaitsForTheSignIn) {
    qvtest::FakeServer lobby;
    Client c(lobby.port());
    c.Balances(0, 0);
    c.OpenBank(false);
    c.Grid(0)->Click();
    c.Pop().btnBuy->Click();
    c.Frames(2);
    EXPECT_FALSE(c.Loading());
    ASSERT_EQ(c.Stored().size(), 1u);
    c.SignIn(lobby);
    ASSERT_TRUE(lobby.WaitFrames(0, 1));
    EXPECT_EQ(lobby.Frames(0).front(), GemRequest(c.Stored().front().receipt));
}

TEST(BankBadInput, NothingIsBoughtAndEachIsLoggedOnce) {
    qvtest::FakeServer lobby;
    Client c(lobby.port());
    c.Balances(1000, 1000);
    c.SignIn(lobby);
    c.OpenBank(true);
    engine::LogCapture log;
    // The store reports what the game never asked for.
    c.Purchases().ProcessPurchase(
        {"com.someone.else.gem35", engine::DevReceipt("com.someone.else.gem35", "0123456789")});
    c.Purchases().ProcessPurchase({Product(35), ""});
    EXPECT_TRUE(log.Contains("store purchase of 'com.someone.else.gem35' skipped"));
    EXPECT_TRUE(log.Contains("came without a receipt"));
    EXPECT_FALSE(c.Purchases().BuyProductID("com.someone.else.gem35"));
    EXPECT_TRUE(c.Stored().empty());
    // The server confirms a product no purchase waits for: the loading screen goes, nothing else.
    c.gm->LoadingScreen->Show(true);
    c.Feed(protocol::Encode(shop::BuyGem{.product = Product(35)}));
    EXPECT_FALSE(c.Loading());
    EXPECT_TRUE(log.Contains("which no purchase waits for"));
    EXPECT_TRUE(c.store->shelf->confirmed.empty());
    // Bundles outside their tables, and one priced at nothing.
    c.Pop().LoadCoin(99);
    c.Pop().LoadGem(-1);
    EXPECT_FALSE(c.Pop().ActiveInTree());
    EXPECT_TRUE(log.Contains("no coin bundle 99"));
    EXPECT_TRUE(log.Contains("no gem bundle -1"));
    c.gm->tables.Coins[0].price = 0;
    c.Bank().SwitchPage(BankPanel::Coins);
    EXPECT_EQ(c.Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    c.Pop().LoadCoin(0);
    c.Pop().btnBuy->Click();
    EXPECT_TRUE(log.Contains("coin bundle 0 not bought"));
    c.gm->link.SendLobby(protocol::Encode(shop::BuyCultLevelRequest{}));
    ASSERT_TRUE(lobby.WaitFrames(0, 1));
    EXPECT_EQ(lobby.Frames(0), (std::vector<Bytes>{{6, 8}})) << "nothing bought";
}

TEST(BankBadInput, AnUnreadableRecordIsSetAsideNotOverwritten) {
    engine::LogCapture log;
    Client c(1, nullptr, {{"transactions", "{\"list\":[[\"only one\"]]"}});
    EXPECT_TRUE(c.gm->purchaser->Pending().empty());
    EXPECT_TRUE(log.Contains("unreadable"));
    EXPECT_EQ(c.engine->prefs().GetString(economy::Purchaser::kUnreadableKey),
              "{\"list\":[[\"only one\"]]");
    EXPECT_FALSE(c.engine->prefs().HasKey("transactions"));
}

TEST(BankBundles, AmountsAreGroupedByThousands) {
    EXPECT_EQ(economy::GroupedCount(0), "0");
    EXPECT_EQ(economy::GroupedCount(999), "999");
    EXPECT_EQ(economy::GroupedCount(10000), "10.000");
    EXPECT_EQ(economy::GroupedCount(25000), "25.000");
    EXPECT_EQ(economy::GroupedCount(1234567), "1.234.567");
    EXPECT_EQ(economy::GroupedCount(-1500), "-1.500");
}

}  // namespace
