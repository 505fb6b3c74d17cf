/*
 * Writes and reads the catalogue and the owned items as counted arrays. Write clamps each count to
 * what its wire type holds and sends just that many leading entries, so count and entries agree.
 * Read checks the count against the remaining bytes before resizing, then fills the entries in the
 * order they were written.
 */
#include "protocol/Shop.h"

#include <algorithm>
#include <limits>
#include <span>

namespace protocol::shop {

// The counts are an Int16 and a byte on the wire; what does not fit is not sent.
constexpr std::size_t kMax16 = std::numeric_limits<std::int16_t>::max();

void List::Write(FPacket& p) const {
    Header(p, category, sub);
    const std::size_t n = std::min(items.size(), kMax16);
    // Without the clamp, 300 groups would be cast to a count of 44 while 300 entries followed.
    const std::size_t g = std::min<std::size_t>(groups.size(), 255);
    p.AddInt16(static_cast<std::int16_t>(n));
    // An item takes 2 + 4 + 3 + 4 + 1 + 1 = 15 bytes, which is kItemBytes; a new field must change
    // both.
    for (const Item& i : std::span(items).first(n)) {
        p.AddInt16(i.id);
        for (std::uint8_t b : {i.type, i.gameId, i.rank, i.groupId}) p.AddByte(b);
        for (bool f : {i.inShop, i.inLevelPass, i.inCultPass}) p.AddByte(f ? 1 : 0);
        p.AddInt32(i.price);
        p.AddByte(i.isCoin ? 1 : 0);
        p.AddByte(i.season);
    }
    p.AddByte(static_cast<std::uint8_t>(g));
    for (const Group& x : std::span(groups).first(g)) {
        p.AddByte(x.id);
        p.AddInt32(x.price);
        p.AddInt32(x.discount);
    }
}

List List::Read(Reader& r) {
    List m;
    // A count of 2 with 29 bytes left fails here, before the vector grows, because two items need
    // 30.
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
    const std::size_t n = std::min(items.size(), kMax16);
    p.AddInt16(static_cast<std::int16_t>(n));
    for (std::int16_t id : std::span(items).first(n)) p.AddInt16(id);
}

Owned Owned::Read(Reader& r) {
    Owned m;
    m.items.resize(r.Count16("count", 2));
    for (std::int16_t& id : m.items) id = r.Int16("item");
    return m;
}

}  // namespace protocol::shop
