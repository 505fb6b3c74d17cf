#include "protocol/Shop.h"

namespace protocol::shop {

void List::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddInt16(static_cast<std::int16_t>(items.size()));
    for (const Item& i : items) {
        p.AddInt16(i.id);
        for (std::uint8_t b : {i.type, i.gameId, i.rank, i.groupId}) p.AddByte(b);
        for (bool f : {i.inShop, i.inLevelPass, i.inCultPass}) p.AddByte(f ? 1 : 0);
        p.AddInt32(i.price);
        p.AddByte(i.isCoin ? 1 : 0);
        p.AddByte(i.season);
    }
    p.AddByte(static_cast<std::uint8_t>(groups.size()));
    for (const Group& g : groups) {
        p.AddByte(g.id);
        p.AddInt32(g.price);
        p.AddInt32(g.discount);
    }
}

List List::Read(Reader& r) {
    List m;
    m.items.resize(r.Count16("count", kItemBytes));
    for (Item& i : m.items) {
        i.id = r.Int16("id");
        i.type = r.Byte("type");
        i.gameId = r.Byte("gameId");
        i.rank = r.Byte("rank");
        i.groupId = r.Byte("groupId");
        i.inShop = r.Flag("inShop");
        i.inLevelPass = r.Flag("inLevelPass");
        i.inCultPass = r.Flag("inCultPass");
        i.price = r.Int32("price");
        i.isCoin = r.Flag("isCoin");
        i.season = r.Byte("season");
    }
    m.groups.resize(r.Count8("groupCount", kGroupBytes));
    for (Group& g : m.groups) {
        g.id = r.Byte("groupId");
        g.price = r.Int32("groupPrice");
        g.discount = r.Int32("discount");
    }
    return m;
}

void Owned::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddInt16(static_cast<std::int16_t>(items.size()));
    for (std::int16_t id : items) p.AddInt16(id);
}

Owned Owned::Read(Reader& r) {
    Owned m;
    m.items.resize(r.Count16("count", 2));
    for (std::int16_t& id : m.items) id = r.Int16("item");
    return m;
}

}  // namespace protocol::shop
