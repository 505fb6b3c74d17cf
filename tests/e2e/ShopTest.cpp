// A purchase from the main menu to the development server and back: the
// mask bought shows as owned in the shop, every coin text agrees, and the
// locker puts it on.
#include "E2E.h"
#include "shop/ShopItemRegular.h"
#include "shop/ShopPanel.h"

namespace e2e {
namespace {

class E2EShop : public E2ETest {};

TEST_F(E2EShop, AMaskBoughtFromTheMenuIsOwnedInTheShopAndCanBeWorn) {
    std::string id;
    auto prefs = Account("sven", &id);
    auto c = NewClient(prefs);
    ASSERT_TRUE(c->Until([&] { return c->gm->mainPanel->active() && !c->Shown("LoadingScreen"); }));

    ASSERT_TRUE(c->Ok("tap mainPanel/btnShop"));
    auto* shop = c->gm->navigator.Find<ShopPanel>();
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(shop); }));
    ASSERT_TRUE(c->Ok("tap shopPanel/btnMask"));
    ASSERT_FALSE(shop->pageItems.empty());
    auto* tile = dynamic_cast<ShopItemRegular*>(shop->pageItems.front());
    ASSERT_NE(tile, nullptr);
    const std::int16_t bought = tile->itemID;
    const devserver::CatalogueItem* item = S().GetCatalogue().Find(bought);
    const int coins = Load(id)->coins;
    ASSERT_TRUE(item && item->isCoin && item->price <= coins);
    const std::string coinsLeft = std::to_string(coins - item->price);

    ASSERT_TRUE(c->Ok("tap shopPanel/shopRegularTab/content/0"));
    ASSERT_TRUE(c->Shown("popUpProductPanel"));
    ASSERT_TRUE(c->Ok("tap popUpProductPanel/box/btnBuy"));
    // The new owned list rebuilds the open tab.
    ASSERT_TRUE(c->Until(
        [&] { return c->Text("shopPanel/shopRegularTab/content/0/imgPrice/txtCoin") == "Owned"; }));
    EXPECT_TRUE(c->gm->OwnedItems.IsOwned(bought));
    // The balances follow the owned list.
    EXPECT_TRUE(c->Until([&] { return c->Text("shopPanel/txtCoin") == coinsLeft; }));
    ASSERT_TRUE(c->Ok("key back"));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->mainPanel); }));
    c->Wait(2.5);
    EXPECT_EQ(c->Text("mainPanel/txtCoin"), coinsLeft);

    // The locker's tile of it puts it on; the server's answer moves the slot.
    auto& locker = c->engine->canvas().Add<ShopItemRegular>(
        "locker", c->gm->LobbyParts(),
        ShopCatalogue{c->gm->Items, c->gm->ItemGroupTable, c->gm->OwnedItems}, TileScreen::Profile,
        ui::Vec2{353, 497});
    ASSERT_TRUE(locker.CreateItem(bought));
    ASSERT_NE(c->gm->account.profile.LastMask, item->gameId);
    locker.Click();
    ASSERT_TRUE(c->Until([&] { return c->gm->account.profile.LastMask == item->gameId; }));
    S().WithStore([&](devserver::Store& s) {
        auto a = s.Load(id);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->mask, item->gameId);
        EXPECT_EQ(a->coins, coins - item->price);
    });
}

}  // namespace
}  // namespace e2e
