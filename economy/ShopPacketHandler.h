#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "economy/ItemGroupTable.h"
#include "economy/Items.h"
#include "economy/OwnedItems.h"
#include "net/Define.h"
#include "net/FPacket.h"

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
// nowhere (see Items, ItemGroupTable), and a message that ends early throws
// FTServerCore::PacketError naming the message and field, leaving in the
// stores what had been read before it, as with every other message.
class ShopPacketHandler {
  public:
    ShopPacketHandler(Items& items, ItemGroupTable& groups, OwnedItems& owned,
                      const ContentTables& tables, ShopEffects& effects)
        : items_(items), groups_(groups), owned_(owned), tables_(tables), effects_(effects) {}

    // One FT_SHOP message with the cursor on its sub-code. Sub-codes other
    // than SHOP_LIST, SHOP_OWNED and SHOP_BUYGEM are ignored.
    void Handle(FTServerCore::FPacket& packet);

    // Int16 N; N x (Int16 ID, B Type, B GameID, B Rank, B GroupID, B InShop,
    // B InLevelPass, B InCultPass, Int32 Price, B IsCoin, B Season); B G;
    // G x (B ID, Int32 Price, Int32 Discount)
    void ShopAllItems(FTServerCore::FPacket& packet);
    // Int16 N; N x Int16 item id
    void ShopOwnedItems(FTServerCore::FPacket& packet);
    // Str16 store product id
    void ShopBuyGems(FTServerCore::FPacket& packet);

  private:
    Items& items_;
    ItemGroupTable& groups_;
    OwnedItems& owned_;
    const ContentTables& tables_;
    ShopEffects& effects_;
};

// The lobby server's side of the messages above, shared by the development
// server and the tests. Header-only so that the server needs no client code.

// Flag bytes: 1 is true.
inline void AddFlag(FTServerCore::FPacket& p, bool flag) {
    p.AddByte(flag ? 1 : 0);
}

inline FTServerCore::FPacket MakeShopList(std::span<const Item> items,
                                          std::span<const ItemGroup> groups) {
    namespace D = FTServerCore::Define;
    FTServerCore::FPacket p(FTServerCore::FPacket::PacketSize);
    p.AddByte(D::FT_SHOP);
    p.AddByte(D::SHOP_LIST);
    // The counts are an Int16 and a byte on the wire; what does not fit is not sent.
    items =
        items.first(std::min<std::size_t>(items.size(), std::numeric_limits<std::int16_t>::max()));
    groups = groups.first(std::min<std::size_t>(groups.size(), 255));
    p.AddInt16(static_cast<std::int16_t>(items.size()));
    for (const Item& i : items) {
        p.AddInt16(i.ID);
        p.AddByte(static_cast<std::uint8_t>(i.Type));
        p.AddByte(i.GameID);
        p.AddByte(static_cast<std::uint8_t>(i.Rank));
        p.AddByte(i.GroupID);
        AddFlag(p, i.InShop);
        AddFlag(p, i.InLevelPass);
        AddFlag(p, i.InCultPass);
        p.AddInt32(i.Price);
        AddFlag(p, i.IsCoin);
        p.AddByte(i.Season);
    }
    p.AddByte(static_cast<std::uint8_t>(groups.size()));
    for (const ItemGroup& g : groups) {
        p.AddByte(g.ID);
        p.AddInt32(g.Price);
        p.AddInt32(g.Discount);
    }
    return p;
}

inline FTServerCore::FPacket MakeShopOwned(std::span<const std::int16_t> ids) {
    namespace D = FTServerCore::Define;
    FTServerCore::FPacket p(FTServerCore::FPacket::PacketSize);
    p.AddByte(D::FT_SHOP);
    p.AddByte(D::SHOP_OWNED);
    ids = ids.first(std::min<std::size_t>(ids.size(), std::numeric_limits<std::int16_t>::max()));
    p.AddInt16(static_cast<std::int16_t>(ids.size()));
    for (std::int16_t id : ids) p.AddInt16(id);
    return p;
}

// The answer to a paid store purchase: the product was credited.
inline FTServerCore::FPacket MakeShopBuyGemAccepted(std::string_view productID) {
    namespace D = FTServerCore::Define;
    FTServerCore::FPacket p(FTServerCore::FPacket::PacketSize);
    p.AddByte(D::FT_SHOP);
    p.AddByte(D::SHOP_BUYGEM);
    p.AddStr16(productID);
    return p;
}

}  // namespace economy
