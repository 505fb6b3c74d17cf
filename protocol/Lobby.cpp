/*
 * Converts lobby messages to packet fields and back, in matched Write and Read pairs. Each Write
 * puts the header first, while its Read begins at the first field, so the reader must already be
 * past the category and sub-code. Fields are matched by position, so a change of order or width in
 * one half needs the same change in the other. Where the length varies, a leading count, result or
 * kind byte is decoded first and decides what follows. The functions share no state.
 */
#include "protocol/Lobby.h"

#include <algorithm>

namespace protocol::lobby {

void MyInfo::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddStr16(nick);
    // The order inside the braces is the order on the wire, so reordering this list changes the
    // message.
    for (std::int32_t v : {nickQueue, level, exp, levelExp}) p.AddInt32(v);
    p.AddByte(rank);
    p.AddByte(mostPlayed);
    p.AddInt16(winRatio);
    for (std::uint8_t b : {mask, frame, background, tomb}) p.AddByte(b);
    p.AddInt32(chalice);
    p.AddByte(cultPass ? 1 : 0);
    for (std::int32_t v : {cultLevel, cultExp, cultLevelExp, eloRate}) p.AddInt32(v);
    p.AddByte(cultSeason);
    p.AddInt32(place);
    p.AddByte(showRank);
}

MyInfo MyInfo::Read(Reader& r) {
    MyInfo m;
    m.nick = r.Str16("nick");
    m.nickQueue = r.Int32("nickQueue");
    m.level = r.Int32("level");
    m.exp = r.Int32("exp");
    m.levelExp = r.Int32("levelExp");
    m.rank = r.Byte("rank");
    m.mostPlayed = r.Byte("mostPlayed");
    m.winRatio = r.Int16("winRatio");
    m.mask = r.Byte("mask");
    m.frame = r.Byte("frame");
    m.background = r.Byte("background");
    m.tomb = r.Byte("tomb");
    m.chalice = r.Int32("chalice");
    m.cultPass = r.Flag("cultPass");
    m.cultLevel = r.Int32("cultLevel");
    m.cultExp = r.Int32("cultExp");
    m.cultLevelExp = r.Int32("cultLevelExp");
    m.eloRate = r.Int32("eloRate");
    m.cultSeason = r.Byte("cultSeason");
    m.place = r.Int32("place");
    m.showRank = r.Byte("showRank");
    return m;
}

void Rank::Write(FPacket& p) const {
    Header(p, category, sub);
    // No count is sent: all kPlaces entries go out, empty ones included, because Read always takes
    // that many.
    for (const RankEntry& e : places) {
        p.AddStr16(e.nick);
        p.AddInt32(e.nickQueue);
        p.AddInt32(e.points);
    }
}

Rank Rank::Read(Reader& r) {
    Rank m;
    for (RankEntry& e : m.places) {
        e.nick = r.Str16("nick");
        e.nickQueue = r.Int32("nickQueue");
        e.points = r.Int32("points");
    }
    return m;
}

void Quest::Write(FPacket& p) const {
    Header(p, category, sub);
    // The count goes out uncapped while the entries stop at kBars: count 9 with six quests sends
    // the byte 9, then six entries. Read works out the number of entries from count alone, so
    // quests must hold min(count, kBars).
    p.AddByte(count);
    const std::size_t n = std::min<std::size_t>({count, kBars, quests.size()});
    for (std::size_t k = 0; k < n; ++k) {
        const QuestEntry& q = quests[k];
        for (std::uint8_t b : {q.type, q.current, q.target, q.role}) p.AddByte(b);
        p.AddByte(q.collected ? 1 : 0);
    }
}

Quest Quest::Read(Reader& r) {
    Quest m;
    m.count = r.Byte("count");
    const std::size_t n = std::min<std::size_t>(m.count, kBars);
    // Checked before any entry is read: count 4 needs 4 x 5 = 20 bytes, so 19 remaining fails
    // here, under the name of the count. kEntryBytes must follow any change to the entry's fields.
    if (n * kEntryBytes > r.Remaining()) Reader::Fail("count", "count larger than the message");
    // Entries appended one by one: resize over a count this bounded makes
    // g++ 12 report a write past the end that cannot happen.
    m.quests.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        QuestEntry q;
        q.type = r.Byte("type");
        q.current = r.Byte("current");
        q.target = r.Byte("target");
        q.role = r.Byte("role");
        q.collected = r.Flag("collected");
        m.quests.push_back(q);
    }
    return m;
}

void ChangeName::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(result);
    // Any other result ends the message after one byte, whatever the remaining members hold.
    if (result != D::SUCCESS) return;
    p.AddStr8(nick);
    p.AddInt32(nickQueue);
    p.AddInt32(coin);
}

ChangeName ChangeName::Read(Reader& r) {
    ChangeName m;
    m.result = r.Byte("result");
    // On a refusal nick, nickQueue and coin keep their defaults, as no bytes for them follow.
    if (m.result != D::SUCCESS) return m;
    m.nick = r.Str8("nick");
    m.nickQueue = r.Int32("nickQueue");
    m.coin = r.Int32("coin");
    return m;
}

void Link::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(result);
    if (result != D::SUCCESS) return;
    p.AddByte(provider);
    p.AddStr8(account);
}

Link Link::Read(Reader& r) {
    Link m;
    m.result = r.Byte("result");
    if (m.result != D::SUCCESS) return m;
    m.provider = r.Byte("provider");
    m.account = r.Str8("account");
    return m;
}

void Unlink::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(result);
    if (result == D::SUCCESS) p.AddByte(provider);
}

Unlink Unlink::Read(Reader& r) {
    Unlink m;
    m.result = r.Byte("result");
    if (m.result == D::SUCCESS) m.provider = r.Byte("provider");
    return m;
}

void WheelRewards::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(kind);
    // Kind 1 sends segment, kind 0 sends multiplier, and any other kind sends the kind byte alone.
    if (kind == kSpin) p.AddByte(segment);
    if (kind == kMultiplier) p.AddByte(multiplier);
}

WheelRewards WheelRewards::Read(Reader& r) {
    WheelRewards m;
    m.kind = r.Byte("kind");
    // The field that does not belong to this kind stays 0.
    if (m.kind == kSpin) m.segment = r.Byte("segment");
    if (m.kind == kMultiplier) m.multiplier = r.Byte("multiplier");
    return m;
}

}  // namespace protocol::lobby
