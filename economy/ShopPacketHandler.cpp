#include "economy/ShopPacketHandler.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "economy/tables/ContentTables.h"
#include "engine/Log.h"

namespace economy {

using FTServerCore::FPacket;
using FTServerCore::PacketError;
namespace Define = FTServerCore::Define;

namespace {

// Runs one read step; a read past the end is rethrown with the message and
// field that failed, so the main loop's single log line says where.
template <typename F>
auto Step(std::string_view what, F&& read) {
    try {
        return read();
    } catch (const PacketError& e) {
        throw PacketError(fmt::format("{}: {}", what, e.what()));
    }
}

// The same for record k (from 0) of n; the label is only built on failure.
template <typename F>
auto Step(std::string_view what, int k, int n, F&& read) {
    try {
        return read();
    } catch (const PacketError& e) {
        throw PacketError(fmt::format("{} {} of {}: {}", what, k + 1, n, e.what()));
    }
}

bool Flag(FPacket& p) {
    return p.ReadByte() == 1;
}

std::string IdList(const std::vector<std::int16_t>& ids) {
    std::string s;
    for (std::size_t i = 0; i < ids.size() && i < 8; ++i)
        s += (i ? ", " : "") + std::to_string(ids[i]);
    if (ids.size() > 8) s += ", ...";
    return s;
}

}  // namespace

void ShopPacketHandler::Handle(FPacket& packet) {
    const std::uint8_t sub = Step("FT_SHOP sub-code", [&] { return packet.ReadByte(); });
    switch (sub) {
        case Define::SHOP_LIST:
            ShopAllItems(packet);
            break;
        case Define::SHOP_OWNED:
            ShopOwnedItems(packet);
            break;
        case Define::SHOP_BUYGEM:
            ShopBuyGems(packet);
            break;
        default:
            break;  // the buy requests' outcomes arrive as owned lists and balances
    }
}

void ShopPacketHandler::ShopAllItems(FPacket& packet) {
    items_.Clear();
    groups_.Clear();
    const std::int16_t n = Step("SHOP_LIST item count", [&] { return packet.ReadInt16(); });
    std::vector<std::int16_t> unshown, repeated;
    for (int k = 0; k < n; ++k) {
        Item item = Step("SHOP_LIST item", k, n, [&] {
            Item i;
            i.ID = packet.ReadInt16();
            i.Type = packet.ReadByte();
            i.GameID = packet.ReadByte();
            i.Rank = packet.ReadByte();
            i.GroupID = packet.ReadByte();
            i.InShop = Flag(packet);
            i.InLevelPass = Flag(packet);
            i.InCultPass = Flag(packet);
            i.Price = packet.ReadInt32();
            i.IsCoin = Flag(packet);
            i.Season = packet.ReadByte();
            return i;
        });
        if (!items_.Put(item)) repeated.push_back(item.ID);
        if (!tables_.HasRecord(item.Type, item.GameID)) unshown.push_back(item.ID);
    }
    const std::uint8_t g = Step("SHOP_LIST group count", [&] { return packet.ReadByte(); });
    std::vector<std::int16_t> packless, repeatedGroups;
    for (int k = 0; k < g; ++k) {
        ItemGroup group = Step("SHOP_LIST group", k, g, [&] {
            ItemGroup x;
            x.ID = packet.ReadByte();
            x.Price = packet.ReadInt32();
            x.Discount = packet.ReadInt32();
            return x;
        });
        if (!groups_.Put(group)) repeatedGroups.push_back(group.ID);
        if (!tables_.PackByID(group.ID)) packless.push_back(group.ID);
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

void ShopPacketHandler::ShopOwnedItems(FPacket& packet) {
    owned_.Clear();
    const std::int16_t n = Step("SHOP_OWNED count", [&] { return packet.ReadInt16(); });
    for (int k = 0; k < n; ++k) {
        owned_.Add(Step("SHOP_OWNED id", k, n, [&] { return packet.ReadInt16(); }));
    }
    effects_.OwnedItemsChanged();
}

void ShopPacketHandler::ShopBuyGems(FPacket& packet) {
    const std::string product = Step("SHOP_BUYGEM product id", [&] { return packet.ReadStr16(); });
    effects_.ConfirmPendingPurchase(product);
}

}  // namespace economy
