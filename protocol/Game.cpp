/*
 * Turns the game messages into packet bytes and back. Each Write puts the header first and then
 * the fields; the matching Read starts after the header and takes the same fields in the same
 * order, so the two must be changed together. Where the layout varies, a field sent earlier
 * (result, tour, reason, winner, count or kind) decides what follows, and both sides branch on it
 * alike. Fields left out on the wire keep their defaults after Read. No state is shared between
 * messages.
 */
#include "protocol/Game.h"

namespace protocol::game {

namespace {

// The seat card MyInfo and UserIn share, from the seat to the gift.
template <typename T>
void WriteCard(FPacket& p, const T& m) {
    // MyInfo and UserIn have no common base; the template works because both use these field
    // names. The card has a fixed size of 28 bytes: 7 up to dead, 12 for the three level fields, 2
    // for rank and bestRole, 2 for winRatio, 4 for nickQueue and 1 for gift.
    p.AddByte(m.seat);
    p.AddByte(m.mask);
    p.AddByte(m.frame);
    p.AddByte(m.background);
    p.AddByte(m.tomb);
    p.AddByte(m.connected ? 1 : 0);
    p.AddByte(m.dead ? 1 : 0);
    p.AddInt32(m.level);
    p.AddInt32(m.exp);
    p.AddInt32(m.levelExp);
    p.AddByte(m.rank);
    p.AddByte(m.bestRole);
    p.AddInt16(m.winRatio);
    p.AddInt32(m.nickQueue);
    p.AddByte(m.gift);
}

// Must mirror WriteCard field for field. A swap of two fields of equal width would still parse and
// quietly exchange their values.
template <typename T>
void ReadCard(Reader& r, T& m) {
    m.seat = r.Seat("seat");
    m.mask = r.Byte("mask");
    m.frame = r.Byte("frame");
    m.background = r.Byte("background");
    m.tomb = r.Byte("tomb");
    m.connected = r.Flag("connected");
    m.dead = r.Flag("dead");
    m.level = r.Int32("level");
    m.exp = r.Int32("exp");
    m.levelExp = r.Int32("levelExp");
    m.rank = r.Byte("rank");
    m.bestRole = r.Byte("bestRole");
    m.winRatio = r.Int16("winRatio");
    m.nickQueue = r.Int32("nickQueue");
    m.gift = r.Byte("gift");
}

// Round's Write and Read both ask this helper and CountdownOnly, so a tour added to either changes
// both directions at once.
bool IsDefence(std::uint8_t tour) {
    return tour == D::TOUR_DEFEND_STARTING || tour == D::TOUR_DEFEND_VOTING;
}

bool CountdownOnly(std::uint8_t tour) {
    switch (tour) {
        case D::TOUR_EROS:
        case D::TOUR_LEADER_SPEAKING:
        case D::TOUR_LEADER_VOTING:
        case D::TOUR_DARK:
        case D::TOUR_BRIGHT:
        case D::TOUR_BRIGHT_SPEAKING:
            return true;
        // False does not mean that a tour is unknown: those with other fields, such as
        // TOUR_BRIGHT_VOTING, have their own branches in Round. A tour found in neither place is
        // sent as the tour byte alone.
        default:
            return false;
    }
}

// Reasons whose victim seat and duration are all they carry.
bool PlainDeath(std::uint8_t reason) {
    return reason == D::DEAD_GHOST || reason == D::DEAD_LOVE || reason == D::DEAD_HANG;
}

}  // namespace

// ---------------------------------------------------------------- seating

void MyInfo::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddStr16(channel);
    p.AddStr16(nick);
    WriteCard(p, *this);
    // coins sits between the card and the fields MyInfo shares with UserIn, which is why the last
    // three are not part of WriteCard.
    p.AddInt32(coins);
    p.AddByte(moderator ? 1 : 0);
    p.AddByte(showRank);
    p.AddStr16(about);
}

MyInfo MyInfo::Read(Reader& r) {
    MyInfo m;
    m.channel = r.Str16("channel");
    m.nick = r.Str16("nick");
    ReadCard(r, m);
    m.coins = r.Int32("coins");
    m.moderator = r.Flag("moderator");
    m.showRank = r.Byte("showRank");
    m.about = r.Str16("about");
    return m;
}

void Login::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(result);
    // A refused login ends after the result byte, so the reader must stop here as well or it would
    // ask for fields that were not sent.
    if (result != D::SUCCESS) return;
    p.AddStr16(code);
    p.AddByte(roomType);
    p.AddByte(voice ? 1 : 0);
}

Login Login::Read(Reader& r) {
    Login m;
    m.result = r.Byte("result");
    if (m.result != D::SUCCESS) return m;
    m.code = r.Str16("code");
    m.roomType = r.Byte("roomType");
    m.voice = r.Flag("voice");
    return m;
}

// The same as MyInfo without channel and coins.
void UserIn::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddStr16(nick);
    WriteCard(p, *this);
    p.AddByte(moderator ? 1 : 0);
    p.AddByte(showRank);
    p.AddStr16(about);
}

UserIn UserIn::Read(Reader& r) {
    UserIn m;
    m.nick = r.Str16("nick");
    ReadCard(r, m);
    m.moderator = r.Flag("moderator");
    m.showRank = r.Byte("showRank");
    m.about = r.Str16("about");
    return m;
}

void UserOut::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(seat);
}

UserOut UserOut::Read(Reader& r) {
    return {.seat = r.Seat("seat")};
}

void Start::Write(FPacket& p) const {
    Header(p, category, sub);
}

// There are no fields to take, so the reader is left untouched.
Start Start::Read(Reader&) {
    return {};
}

void Starting::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(seconds);
}

Starting Starting::Read(Reader& r) {
    return {.seconds = r.Byte("seconds")};
}

// ---------------------------------------------------------------- phases

void Round::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(tour);
    // The longest form of the message: 38 bytes after the header, made of the tour, the unused
    // byte and nine chalices of 4 bytes each.
    if (tour == D::TOUR_ROLE_ASSIGNING) {
        p.AddByte(unused);
        for (std::int32_t c : chalices) p.AddInt32(c);
    } else if (tour == D::TOUR_ROLE_ASSIGNED || tour == D::TOUR_DARK_VOTING) {
        p.AddByte(role);
        p.AddByte(countdown);
    } else if (tour == D::TOUR_LEADER_VOTED) {
        p.AddByte(leader);
        p.AddByte(countdown);
    } else if (tour == D::TOUR_BRIGHT_VOTING) {
        // Here the countdown comes before the other field; in the other branches that have one it
        // comes last.
        p.AddByte(countdown);
        p.AddByte(legendUsed ? 1 : 0);
    } else if (IsDefence(tour)) {
        p.AddByte(count);
        p.AddByte(firstDefender);
        // The second seat is present just when count is 2; any other count carries one. Seats 3
        // and 7 with a countdown of 20 go out as tour, 2, 3, 7, 20, and seat 3 alone as tour, 1,
        // 3, 20.
        if (count == 2) p.AddByte(secondDefender);
        p.AddByte(countdown);
    } else if (tour == D::TOUR_DEFEND_1 || tour == D::TOUR_DEFEND_2) {
        p.AddByte(defender);
        p.AddByte(countdown);
    } else if (CountdownOnly(tour)) {
        p.AddByte(countdown);
    }
}

Round Round::Read(Reader& r) {
    // Starts with every field at its default, so whatever the tour does not carry reads as zero or
    // false. A Round sent with such a field set will not compare equal to what comes back.
    Round m;
    m.tour = r.Byte("tour");
    const std::uint8_t t = m.tour;
    if (t == D::TOUR_ROLE_ASSIGNING) {
        m.unused = r.Byte("unused");
        for (std::int32_t& c : m.chalices) c = r.Int32("chalices");
    } else if (t == D::TOUR_ROLE_ASSIGNED || t == D::TOUR_DARK_VOTING) {
        m.role = r.Byte("role");
        m.countdown = r.Byte("countdown");
    } else if (t == D::TOUR_LEADER_VOTED) {
        // Seats go through Seat, which checks their range; role above is a plain byte and arrives
        // as sent.
        m.leader = r.Seat("leader");
        m.countdown = r.Byte("countdown");
    } else if (t == D::TOUR_BRIGHT_VOTING) {
        m.countdown = r.Byte("countdown");
        m.legendUsed = r.Flag("legendUsed");
    } else if (IsDefence(t)) {
        m.count = r.Byte("count");
        m.firstDefender = r.Seat("firstDefender");
        if (m.count == 2) m.secondDefender = r.Seat("secondDefender");
        m.countdown = r.Byte("countdown");
    } else if (t == D::TOUR_DEFEND_1 || t == D::TOUR_DEFEND_2) {
        m.defender = r.Seat("defender");
        m.countdown = r.Byte("countdown");
    } else if (CountdownOnly(t)) {
        m.countdown = r.Byte("countdown");
    }
    return m;
}

// ---------------------------------------------------------------- deaths and reveals

void Dead::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(reason);
    if (PlainDeath(reason)) {
        p.AddByte(victim);
        p.AddByte(duration);
    } else if (reason == D::DEAD_LEGEND) {
        p.AddByte(victim);
        p.AddByte(count);
        // A legend's victim 4 with lover 6 and duration 5 goes out as reason, 4, 2, 6, 5. With
        // count 1 the lover is left out and duration follows the count directly.
        if (count == 2) p.AddByte(lover);
        p.AddByte(duration);
    } else if (reason == D::DEAD_HEALER || reason == D::DEAD_UNHANG) {
        p.AddByte(duration);
    }
}

Dead Dead::Read(Reader& r) {
    Dead m;
    m.reason = r.Byte("reason");
    if (PlainDeath(m.reason)) {
        m.victim = r.Seat("victim");
        m.duration = r.Byte("duration");
    } else if (m.reason == D::DEAD_LEGEND) {
        m.victim = r.Seat("victim");
        m.count = r.Byte("count");
        if (m.count == 2) m.lover = r.Seat("lover");
        m.duration = r.Byte("duration");
    } else if (m.reason == D::DEAD_HEALER || m.reason == D::DEAD_UNHANG) {
        m.duration = r.Byte("duration");
    }
    return m;
}

void Alive::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(seat);
    p.AddByte(duration);
}

Alive Alive::Read(Reader& r) {
    Alive m;
    m.seat = r.Seat("seat");
    m.duration = r.Byte("duration");
    return m;
}

void ShowRole::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(seat);
    p.AddByte(role);
}

ShowRole ShowRole::Read(Reader& r) {
    ShowRole m;
    m.seat = r.Seat("seat");
    m.role = r.Byte("role");
    return m;
}

// The bytes after the header match ShowRole's; the sub-code alone tells the receiver which of the
// two it has.
void ShowTeam::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(seat);
    p.AddByte(role);
}

ShowTeam ShowTeam::Read(Reader& r) {
    ShowTeam m;
    m.seat = r.Seat("seat");
    m.role = r.Byte("role");
    return m;
}

void Demons::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(seat);
}

Demons Demons::Read(Reader& r) {
    return {.seat = r.Seat("seat")};
}

void ShowLove::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(first);
    p.AddByte(second);
}

ShowLove ShowLove::Read(Reader& r) {
    ShowLove m;
    m.first = r.Seat("first");
    m.second = r.Seat("second");
    return m;
}

void RoleBlocked::Write(FPacket& p) const {
    Header(p, category, sub);
}

RoleBlocked RoleBlocked::Read(Reader&) {
    return {};
}

// ---------------------------------------------------------------- the end

void Done::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(winner);
    p.AddByte(countdown);
    // CalledOff looks at winner alone, so a called-off match is two bytes after the header, and
    // roles, rewards and ratings are not sent even if set.
    if (CalledOff()) return;
    // Read refuses more than SEAT_COUNT roles, so the sender has to keep the list within that.
    p.AddByte(static_cast<std::uint8_t>(roles.size()));
    for (std::uint8_t role : roles) p.AddByte(role);
    p.AddByte(isWin ? 1 : 0);
    // The order in this list is the wire order and must match the eight Int32 reads in Read.
    for (std::int32_t v :
         {coins, exp, oldLevel, oldExp, oldLevelExp, newLevel, newExp, newLevelExp})
        p.AddInt32(v);
    p.AddByte(kind);
    // With ten roles an unranked result takes 47 bytes after the header; a ranked one adds two
    // ratings and a rank, 9 more, for 56.
    if (kind != kRanked) return;
    p.AddInt32(oldRating);
    p.AddInt32(newRating);
    p.AddByte(rank);
}

Done Done::Read(Reader& r) {
    Done m;
    m.winner = r.Byte("winner");
    m.countdown = r.Byte("countdown");
    // winner has to be read before this test, as CalledOff depends on it. The fields after
    // countdown keep their defaults, so kind stays 1.
    if (m.CalledOff()) return m;
    // The second argument is the smallest size of one entry in bytes, and a role takes one.
    const std::size_t n = r.Count8("count", 1);
    // One role per seat: a longer list names seats that do not exist.
    if (n > static_cast<std::size_t>(D::SEAT_COUNT)) Reader::Fail("count", "more roles than seats");
    m.roles.resize(n);
    for (std::uint8_t& role : m.roles) role = r.Byte("roles");
    m.isWin = r.Flag("isWin");
    m.coins = r.Int32("coins");
    m.exp = r.Int32("exp");
    m.oldLevel = r.Int32("oldLevel");
    m.oldExp = r.Int32("oldExp");
    m.oldLevelExp = r.Int32("oldLevelExp");
    m.newLevel = r.Int32("newLevel");
    m.newExp = r.Int32("newExp");
    m.newLevelExp = r.Int32("newLevelExp");
    m.kind = r.Byte("kind");
    if (m.kind != kRanked) return m;
    m.oldRating = r.Int32("oldRating");
    m.newRating = r.Int32("newRating");
    m.rank = r.Byte("rank");
    return m;
}

// ---------------------------------------------------------------- votes, emotes, gifts

void Skip::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(voter);
}

Skip Skip::Read(Reader& r) {
    return {.voter = r.Seat("voter")};
}

void VoteNew::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(voter);
    p.AddByte(target);
}

VoteNew VoteNew::Read(Reader& r) {
    VoteNew m;
    m.voter = r.Seat("voter");
    // The target must be a real seat, so this message has no value for a vote against nobody.
    m.target = r.Seat("target");
    return m;
}

void Emote::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(seat);
    p.AddByte(pack);
    p.AddByte(emote);
}

Emote Emote::Read(Reader& r) {
    Emote m;
    m.seat = r.Seat("seat");
    m.pack = r.Byte("pack");
    m.emote = r.Byte("emote");
    return m;
}

// Names both seats, whereas GiftRequest has only the target; the receiver of a request must learn
// the sender from elsewhere.
void Gift::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(sender);
    p.AddByte(target);
    p.AddByte(gift);
}

Gift Gift::Read(Reader& r) {
    Gift m;
    m.sender = r.Seat("sender");
    m.target = r.Seat("target");
    m.gift = r.Byte("gift");
    return m;
}

void Coin::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddInt32(coins);
}

Coin Coin::Read(Reader& r) {
    return {.coins = r.Int32("coins")};
}

// ---------------------------------------------------------------- requests

void VoteRequest::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(target);
    p.AddByte(option);
}

VoteRequest VoteRequest::Read(Reader& r) {
    VoteRequest m;
    m.target = r.Seat("target");
    // Depending on who votes, this is a seat or a choice, so it is read as a plain byte without
    // the seat check that target gets.
    m.option = r.Byte("option");
    return m;
}

void SkipRequest::Write(FPacket& p) const {
    Header(p, category, sub);
}

SkipRequest SkipRequest::Read(Reader&) {
    return {};
}

void LegendKillRequest::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(target);
}

LegendKillRequest LegendKillRequest::Read(Reader& r) {
    return {.target = r.Seat("target")};
}

void ChaliceRequest::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(chalice);
}

ChaliceRequest ChaliceRequest::Read(Reader& r) {
    return {.chalice = r.Byte("chalice")};
}

// Carries no seat, unlike Emote under the same sub-code, so reading one layout as the other would
// shift every field by a byte.
void EmoteRequest::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(pack);
    p.AddByte(emote);
}

EmoteRequest EmoteRequest::Read(Reader& r) {
    EmoteRequest m;
    m.pack = r.Byte("pack");
    m.emote = r.Byte("emote");
    return m;
}

void GiftRequest::Write(FPacket& p) const {
    Header(p, category, sub);
    p.AddByte(target);
    p.AddByte(gift);
}

GiftRequest GiftRequest::Read(Reader& r) {
    GiftRequest m;
    m.target = r.Seat("target");
    m.gift = r.Byte("gift");
    return m;
}

void KickRequest::Write(FPacket& p) const {
    Header(p, category, sub);
    // The one string in these messages with a byte for its length instead of an Int16, so the
    // prefix can describe at most 255 bytes. Read must use Str8 to match.
    p.AddStr8(nick);
    p.AddInt32(number);
}

KickRequest KickRequest::Read(Reader& r) {
    KickRequest m;
    m.nick = r.Str8("nick");
    m.number = r.Int32("number");
    return m;
}

}  // namespace protocol::game
