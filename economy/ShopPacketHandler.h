#pragma once
#include <cstdint>
#include <string>

#include "economy/ItemGroupTable.h"
#include "economy/Items.h"
#include "economy/OwnedItems.h"
#include "net/Define.h"
#include "net/FPacket.h"
#include "protocol/Shop.h"
#include "protocol/Table.h"

namespace economy {

class ContentTables;

// What the shop messages change on the screens. The game manager implements
// it; tests record the calls.
class ShopEffects {
  public:
    virtual ~ShopEffects() = default;
    // A new owned list arrived: when the shop is the current screen it rebuilds
    // its open tab, so that "Owned" marks and prices change at once.
    virtual void OwnedItemsChanged() = 0;
    // The lobby server accepted a store purchase of this product.
    virtual void ConfirmPendingPurchase(const std::string& productID) = 0;
};

// Reads the FT_SHOP messages into the item stores. The stores trust nothing
// they index: an entry whose GameID or group has no record is kept but shown
// nowhere (see Items, ItemGroupTable). Each message is read whole before the
// stores change, so one that ends early leaves them as they were: the table
// reports it dropped with the field it failed on.
class ShopPacketHandler {
  public:
    ShopPacketHandler(Items& items, ItemGroupTable& groups, OwnedItems& owned,
                      const ContentTables& tables, ShopEffects& effects)
        : items_(items), groups_(groups), owned_(owned), tables_(tables), effects_(effects) {}

    // One FT_SHOP message with the cursor on its sub-code. Sub-codes other
    // than SHOP_LIST, SHOP_OWNED and SHOP_BUYGEM are ignored: the buy
    // requests' outcomes arrive as owned lists and balances.
    protocol::Outcome Handle(FTServerCore::FPacket& packet) {
        return Table().Dispatch(*this, packet);
    }
    static const protocol::Table<ShopPacketHandler>& Table();

    void ShopAllItems(const protocol::shop::List& m);
    void ShopOwnedItems(const protocol::shop::Owned& m);
    void ShopBuyGems(const protocol::shop::BuyGem& m);

  private:
    Items& items_;
    ItemGroupTable& groups_;
    OwnedItems& owned_;
    const ContentTables& tables_;
    ShopEffects& effects_;
};

}  // namespace economy
