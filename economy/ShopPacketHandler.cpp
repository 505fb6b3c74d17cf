#include "economy/ShopPacketHandler.h"

#include <string>
#include <vector>

#include "economy/tables/ContentTables.h"
#include "engine/Log.h"

namespace economy {

namespace shop = protocol::shop;
using FTServerCore::FPacket;
using protocol::Reader;

namespace {

std::string IdList(const std::vector<std::int16_t>& ids) {
    std::string s;
    for (std::size_t i = 0; i < ids.size() && i < 8; ++i)
        s += (i ? ", " : "") + std::to_string(ids[i]);
    if (ids.size() > 8) s += ", ...";
    return s;
}

// The Int16 count at the cursor, read again by the message's definition.
// The stores have always taken a count below zero as an empty list (the
// groups after it still count); the definitions refuse one, so it is handed
// on as the zero it stands for.
void NegativeCountIsEmpty(Reader& r) {
    if (r.Remaining() < 2) return;
    FPacket& p = r.packet();
    const auto at = static_cast<std::size_t>(p.iOffset);
    if ((p.Packet[at + 1] & 0x80) == 0) return;
    p.Packet[at] = 0;
    p.Packet[at + 1] = 0;
}

template <typename M, void (ShopPacketHandler::*Apply)(const M&)>
void ReadCounted(ShopPacketHandler& h, Reader& r) {
    NegativeCountIsEmpty(r);
    (h.*Apply)(M::Read(r));
}

}  // namespace

const protocol::Table<ShopPacketHandler>& ShopPacketHandler::Table() {
    static const auto table = [] {
        protocol::Table<ShopPacketHandler> t("shop");
        // The server link writes the line of a dropped message.
        t.SetSink([](ShopPacketHandler&, std::string_view, const protocol::Outcome&) {});
        t.Set(shop::List::sub, &ReadCounted<shop::List, &ShopPacketHandler::ShopAllItems>);
        t.Set(shop::Owned::sub, &ReadCounted<shop::Owned, &ShopPacketHandler::ShopOwnedItems>);
        t.On<shop::BuyGem>(+[](ShopPacketHandler& h, const shop::BuyGem& m) { h.ShopBuyGems(m); });
        return t;
    }();
    return table;
}

void ShopPacketHandler::ShopAllItems(const shop::List& m) {
    items_.Clear();
    groups_.Clear();
    std::vector<std::int16_t> unshown, repeated;
    for (const shop::Item& i : m.items) {
        const Item item{i.id,          i.type,       i.gameId, i.rank,   i.groupId, i.inShop,
                        i.inLevelPass, i.inCultPass, i.price,  i.isCoin, i.season};
        if (!items_.Put(item)) repeated.push_back(item.ID);
        if (!tables_.HasRecord(item.Type, item.GameID)) unshown.push_back(item.ID);
    }
    std::vector<std::int16_t> packless, repeatedGroups;
    for (const shop::Group& g : m.groups) {
        if (!groups_.Put({g.id, g.price, g.discount})) repeatedGroups.push_back(g.id);
        if (!tables_.PackByID(g.id)) packless.push_back(g.id);
    }
    // The server's data and the shipped content disagree; say so once per list.
    if (!unshown.empty()) {
        engine::Log(
            "SHOP_LIST: items with no record for their kind and GameID are shown nowhere: {}",
            IdList(unshown));
    }
    if (!repeated.empty())
        engine::Log("SHOP_LIST: item ids sent twice, the later one kept: {}", IdList(repeated));
    if (!repeatedGroups.empty()) {
        engine::Log("SHOP_LIST: group ids sent twice, the later one kept: {}",
                    IdList(repeatedGroups));
    }
    if (!packless.empty())
        engine::Log("SHOP_LIST: groups with no pack record are shown nowhere: {}",
                    IdList(packless));
}

void ShopPacketHandler::ShopOwnedItems(const shop::Owned& m) {
    owned_.Clear();
    std::vector<std::int16_t> unknown;
    for (std::int16_t id : m.items) {
        owned_.Add(id);
        if (!items_.empty() && items_.Find(id) == nullptr) unknown.push_back(id);
    }
    // Kept, since a later catalogue may name them, but shown nowhere: every
    // screen finds an owned item through the catalogue.
    if (!unknown.empty())
        engine::Log("SHOP_OWNED: ids the catalogue lacks are shown nowhere: {}", IdList(unknown));
    effects_.OwnedItemsChanged();
}

void ShopPacketHandler::ShopBuyGems(const shop::BuyGem& m) {
    effects_.ConfirmPendingPurchase(m.product);
}

}  // namespace economy
