// Rooms and game servers: matchmaking on the lobby, seating, and the life of
// a room until it closes. The match itself runs in Match.cpp, the requests of
// the seats during it in InMatch.cpp.
#include "devserver/Game.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "devserver/Nick.h"
#include "devserver/ServerImpl.h"
#include "mumble/ChannelToken.h"
#include "net/Define.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using rules::Tour;
namespace game = protocol::game;
namespace room = protocol::room;

namespace {

// Coin stakes offered by the option lists of the normal and ranked panels.
constexpr int kNormalStakes[] = {0, 100, 250, 500};
// The client sends a position in this list, not an amount, so the order matters: option 2 is 500
// coins here but 250 in a normal room.
constexpr int kRankedStakes[] = {100, 250, 500, 1000};
constexpr int kRankedLevel = 15;
constexpr double kReservationSeconds = 30;  // real seconds, not scaled

// The roles are dealt once the wheel has turned; they stay on the table
// after the match is over.
bool Dealt(const Room& r) {
    return r.St().started || r.St().winner != rules::Winner::None;
}

}  // namespace

Room* Server::Impl::RoomOf(const Conn& c) {
    // Room id 0 means the connection sits in no room. An id whose room has since closed also gives
    // null, so callers must test the result.
    if (c.roomId == 0) return nullptr;
    auto it = rooms.find(c.roomId);
    return it == rooms.end() ? nullptr : it->second.get();
}

std::string Server::Impl::NewRoomCode() {
    // A small alphabet without look-alikes; unique among open rooms.
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        std::string code;
        // The size less one leaves out the string's closing zero, which gives 32 characters and
        // 32^6, about a billion, codes. They are all upper case or digits, which the join request
        // relies on when it raises the typed code to upper case.
        for (int i = 0; i < 6; ++i) code.push_back(alphabet[codeRng.Below(sizeof alphabet - 1)]);
        bool taken = false;
        for (const auto& [id, o] : rooms) taken = taken || o->code == code;
        if (!taken) return code;
    }
}

int Server::Impl::CustomRoomsOf(const std::string& account) const {
    int n = 0;
    // Rooms whose match is done no longer count against the owner, even while they are still open.
    for (const auto& [id, o] : rooms) {
        n +=
            o->type == D::ROOM_CUSTOM && o->owner == account && o->stage != RoomStage::Done ? 1 : 0;
    }
    return n;
}

Room& Server::Impl::NewRoom(std::uint8_t type, int stakeIndex, int stake) {
    auto r = std::make_unique<Room>();
    r->id = nextRoomId++;
    r->type = type;
    r->stakeIndex = stakeIndex;
    r->stake = stake;
    r->created = Now();
    // Each room draws from its own generator, seeded by the server's seed plus the room id, so
    // what happens in one room does not disturb the draws of another.
    r->rng = rules::Random(opt.seed + static_cast<std::uint64_t>(r->id));
    // Rooms are dealt to the game servers in turn: with three servers, rooms 1, 2, 3 and 4 go to
    // 0, 1, 2 and 0.
    r->gameServer = (r->id - 1) % opt.gameServers;
    r->code = type == D::ROOM_CUSTOM ? NewRoomCode() : "R" + std::to_string(r->id);
    // Taken before the pointer is moved into the map. The Room itself stays where it is on the
    // heap, so the reference holds until the room is erased.
    Room& ref = *r;
    rooms.emplace(r->id, std::move(r));
    roomCount = rooms.size();
    return ref;
}

void Server::Impl::SendRoomReply(Conn& c, Room& r) {
    // The reply names only an address and port, so this entry is how the game server later knows
    // which room the account is meant for. An account has one at a time: a newer reply replaces
    // the older reservation and starts its 30 seconds again.
    reservations[c.account] =
        Reservation{r.id, Now() + static_cast<std::int64_t>(kReservationSeconds * 1000)};
    int port = 0;
    for (const auto& l : listeners) {
        if (l.kind == ConnKind::Game && l.gameServer == r.gameServer) port = l.port;
    }
    // Open keeps every game port at or below kMaxGamePort, so the client,
    // which reads the port as a signed 16-bit number, reads it right.
    const auto p = static_cast<std::uint16_t>(port);
    if (r.type == D::ROOM_CUSTOM) return Send(c, room::Custom{"127.0.0.1", p, r.code});
    if (r.type == D::ROOM_RANKED) return Send(c, room::Ranked{"127.0.0.1", p});
    Send(c, room::Normal{"127.0.0.1", p});
}

// ---- matchmaking on the lobby ----

const Table& Server::Impl::RoomTable() {
    static const Table t = [] {
        Table t = NewTable("FT_ROOM");
        OnAccount<room::NormalRequest>(t);
        OnAccount<room::RankedRequest>(t);
        OnAccount<room::CustomRequest>(t);
        OnAccount<room::ContinueRequest>(t);
        return t;
    }();
    return t;
}

Room* Server::Impl::RunningRoomOf(const Account& a) {
    auto it = playingIn.find(a.id);
    // An account may still be listed here when its room is gone from the map; both misses give
    // null.
    if (it == playingIn.end()) return nullptr;
    auto r = rooms.find(it->second);
    return r == rooms.end() ? nullptr : r->second.get();
}

void Server::Impl::On(Conn& c, const Account& a, const room::NormalRequest& m) {
    FindRoom(c, a, m.sub, m.option, m.voice, m.language);
}

void Server::Impl::On(Conn& c, const Account& a, const room::RankedRequest& m) {
    FindRoom(c, a, m.sub, m.option, m.voice, m.language);
}

void Server::Impl::FindRoom(Conn& c, const Account& a, std::uint8_t type, int option, bool voice,
                            int language) {
    const bool ranked = type == D::ROOM_RANKED;
    const int count = ranked ? static_cast<int>(std::size(kRankedStakes))
                             : static_cast<int>(std::size(kNormalStakes));
    // The option indexes the stake table on the next line, so its range has to be checked first.
    if (option < 0 || option >= count) Refuse("option", "no such stake");
    const int stake = ranked ? kRankedStakes[option] : kNormalStakes[option];
    if (RunningRoomOf(a)) return Send(c, room::Refused{.reason = D::REFUSE_INGAME});
    if (ranked && a.level < kRankedLevel)
        return Send(c, protocol::notice::Custom{.text = "Ranked matches open at level 15."});
    // The balance is only compared with the stake here; nothing is taken from it yet.
    if (a.coins < stake) return Send(c, room::Refused{.reason = D::REFUSE_COIN});
    Room* found = nullptr;
    for (auto& [id, o] : rooms) {
        // Type, stake and language must all agree. The voice wish is not compared: a player who
        // lands in an existing room gets that room's setting, and the wish counts only when a new
        // room is made below.
        if (o->type != type || o->stakeIndex != option || o->language != language) continue;
        if (o->stage != RoomStage::Waiting || o->kicked.count(a.id)) continue;
        // Seats promised to players still on their way count as taken, or more players would be
        // sent than the ten seats hold. With 7 seated and 2 reservations there is room for one
        // more; with 3 reservations the room is passed over.
        int pending = 0;
        for (const auto& [acct, res] : reservations) pending += res.roomId == o->id ? 1 : 0;
        if (o->Used() + pending < 10) {
            found = o.get();
            break;
        }
    }
    if (!found) {
        found = &NewRoom(type, option, stake);
        found->voice = voice;
        found->language = language;
    }
    SendRoomReply(c, *found);
}

void Server::Impl::On(Conn& c, const Account& a, const room::CustomRequest& m) {
    if (m.action == D::ROOM_CREATE) {
        if (RunningRoomOf(a)) return Send(c, room::Refused{.reason = D::REFUSE_INGAME});
        // Every room is kept until its players come or its reservations
        // lapse, so rooms made one per request are capped per account.
        if (CustomRoomsOf(a.id) >= opt.maxCustomRoomsPerAccount) {
            LogLimited("room refused", "custom room refused: " + a.id + " holds " +
                                           std::to_string(opt.maxCustomRoomsPerAccount) +
                                           " open already");
            return Send(c, room::Refused{.reason = D::REFUSE_INGAME});
        }
        // Custom rooms are played without a stake.
        Room& created = NewRoom(D::ROOM_CUSTOM, 0, 0);
        created.owner = a.id;
        created.voice = m.voice;
        SendRoomReply(c, created);
        return;
    }
    if (m.action != D::ROOM_JOIN) Refuse("action", "unknown custom room action");
    std::string code = Limit(m.code, "code", 16);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can have.
    for (char& ch : code) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (RunningRoomOf(a)) return Send(c, room::Refused{.reason = D::REFUSE_INGAME});
    for (auto& [id, o] : rooms) {
        if (o->type != D::ROOM_CUSTOM || o->code != code) continue;
        // A player removed from the room gets the same answer as for a code that does not exist.
        if (o->kicked.count(a.id)) return Send(c, room::Refused{.reason = D::REFUSE_NOTEXIST});
        // Only seated players count here, not reservations as in FindRoom. Someone sent to the
        // last seat can therefore still find it taken, and GameOpen then refuses them.
        if (o->stage != RoomStage::Waiting || o->Used() >= 10)
            return Send(c, room::Refused{.reason = D::REFUSE_ROOMFULL});
        SendRoomReply(c, *o);
        return;
    }
    Send(c, room::Refused{.reason = D::REFUSE_NOTEXIST});
}

// Answer 1: back into the match; anything else: stay out of it for good.
void Server::Impl::On(Conn& c, const Account& a, const room::ContinueRequest& m) {
    Room* running = RunningRoomOf(a);
    if (!running) return;
    if (m.answer == 1) {
        // This only renews the reservation. GameOpen then finds the seat still held under the
        // account and puts the player back into it.
        SendRoomReply(c, *running);
        return;
    }
    for (auto& s : running->seats) {
        // The seat stays in use so that the match keeps its place, but it no longer keeps the room
        // open: Tick closes a running room once all its human seats are gone.
        if (s.used && s.account == a.id) s.gone = true;
    }
    // Without this entry RunningRoomOf finds nothing, so the player may look for another room at
    // once.
    playingIn.erase(a.id);
}

// ---- the game server ----

namespace {

// The seat card every seat sees of seat `seat`, the same in UserIn and MyInfo.
template <typename M>
void FillCard(M& m, const Room& r, int seat, const Account& a, bool connected) {
    m.nick = a.nick;
    m.seat = static_cast<std::uint8_t>(seat);
    m.mask = static_cast<std::uint8_t>(a.mask);
    m.frame = static_cast<std::uint8_t>(a.frame);
    m.background = static_cast<std::uint8_t>(a.background);
    m.tomb = static_cast<std::uint8_t>(a.tomb);
    m.connected = connected;
    // Before the deal nobody can be dead, so the match state is asked only after it, and only for
    // a seat that state knows.
    m.dead = Dealt(r) && r.St().Valid(seat) && !r.St().Alive(seat);
    m.level = a.level;
    m.exp = a.exp;
    m.rank = static_cast<std::uint8_t>(Server::Impl::RankOf(a.rating));
    m.bestRole = static_cast<std::uint8_t>(a.mostPlayed);
    // In thousandths, as on the profile: 3 wins in 8 matches give 375.
    m.winRatio = static_cast<std::int16_t>(a.matches > 0 ? a.wins * 1000 / a.matches : 0);
    m.nickQueue = a.nickQueue;
    m.gift = 255;  // no gift shown
    m.moderator = a.moderator;
    m.showRank = a.showRank ? 1 : 0;
    m.about = a.about;
}

}  // namespace

FPacket Server::Impl::UserIn(const Room& r, int seat) const {
    const Seat& s = r.seats[static_cast<std::size_t>(seat)];
    game::UserIn m;
    // The card is drawn from the copy of the account made when the player sat down, so a later
    // change to the stored account does not show at the table. Bots count as connected although
    // they have no connection.
    FillCard(m, r, seat, s.profile, s.bot || s.connId);
    m.levelExp = LevelExp(s.profile.level);
    return protocol::Encode(m);
}

void Server::Impl::Broadcast(Room& r, const FPacket& p, int exceptSeat) {
    for (int i = 0; i < 10; ++i) {
        const Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (i != exceptSeat && s.used && s.connId) SendTo(s.connId, p);
    }
}

void Server::Impl::ToSeat(Room& r, int seat, const FPacket& p) {
    // A seat number outside the table is dropped without a message, as is a message to a seat with
    // nobody connected.
    if (seat < 0 || seat >= 10) return;
    const Seat& s = r.seats[static_cast<std::size_t>(seat)];
    if (s.used && s.connId) SendTo(s.connId, p);
}

void Server::Impl::Later(Room& r, std::int64_t at, int toSeat, const FPacket& p) {
    // The bytes are copied because the packet belongs to the caller and may be gone by the time
    // the message is due.
    const auto bytes = p.Payload();
    r.outbox.push_back({at, toSeat, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

void Server::Impl::SeatPlayer(Room& r, int seat, Conn& c, const Account& a, bool returning,
                              std::string_view secret) {
    Seat& s = r.seats[static_cast<std::size_t>(seat)];
    const std::string channel = "qv-" + r.code;
    if (voiceAuthority) {
        // The seat keeps the tokens made from the secret rather than the secret itself, so they
        // have to be made now. For room code ABC234 they belong to the channels qv-ABC234 and
        // qv-ABC234_2. Without a voice authority they are not made, and SyncVoice passes over
        // seats with an empty match token.
        s.matchToken = mumble::ChannelToken(secret, channel);
        s.nightToken = mumble::ChannelToken(secret, channel + "_2");
    }
    s.used = true;
    s.bot = false;
    s.account = a.id;
    s.profile = a;
    s.connId = c.id;
    s.gone = false;
    c.roomId = r.id;
    c.seat = seat;
    // Only the first person ever to sit down sets the time; a return or a later arrival leaves it
    // alone. The flag on the next line also makes SyncVoice open the room's channels.
    if (!r.humansEverSeated) r.firstJoin = Now();
    r.humansEverSeated = true;

    Send(c,
         game::Login{.result = D::SUCCESS, .code = r.code, .roomType = r.type, .voice = r.voice});

    game::MyInfo me;
    FillCard(me, r, seat, a, true);
    me.channel = channel;
    me.levelExp = LevelExp(a.level);
    me.coins = a.coins;
    Send(c, me);

    // The newcomer learns of the seats already taken, then those seats learn of the newcomer. The
    // newcomer's own seat is left out both times, because MyInfo has described it.
    for (int i = 0; i < 10; ++i) {
        if (i != seat && r.seats[static_cast<std::size_t>(i)].used) Send(c, UserIn(r, i));
    }
    Broadcast(r, UserIn(r, seat), seat);

    // A returning player missed the messages of the running match, so they are sent again from its
    // present state: the start, then after the deal the player's own role, the seats they may know
    // about and the current round.
    if (returning && r.stage == RoomStage::Running) Send(c, game::Start{});
    if (returning && r.stage == RoomStage::Running && Dealt(r)) {
        game::Round role;
        role.tour = B(Tour::RoleAssigned);
        role.role = static_cast<std::uint8_t>(r.St().RoleOf(seat));
        role.countdown = 0;
        Send(c, role);
        // Only an evil player is told the evil seats, their own among them. Everyone else must not
        // receive these messages.
        if (rules::IsEvil(r.St().RoleOf(seat))) {
            for (int i = 0; i < r.seatCount; ++i) {
                if (!rules::IsEvil(r.St().RoleOf(i))) continue;
                Send(c, game::Demons{.seat = static_cast<std::uint8_t>(i)});
            }
        }
        if (r.St().IsLover(seat)) {
            Send(c, game::ShowLove{.first = static_cast<std::uint8_t>(r.St().lover1),
                                   .second = static_cast<std::uint8_t>(r.St().lover2)});
        }
        // The round is sent with the time it has left, not its full length: 12 seconds before its
        // end the player gets 12000. A stage already overdue gives 0 rather than a negative time.
        if (r.tour != Tour::None)
            SendRound(r, seat, B(r.tour), std::max<std::int64_t>(0, r.stageEnds - Now()));
    }
}

const Table& Server::Impl::GameOpenTable() {
    static const Table t = [] {
        Table t = NewTable("FT_LOGIN");
        OnConn<protocol::login::GameOpen>(t);
        return t;
    }();
    return t;
}

void Server::Impl::On(Conn& c, const protocol::login::GameOpen& m) {
    const std::string& rawId = Limit(m.id, "id", 64);
    const std::string& secret = Limit(m.hash, "hash", 128);
    // The coin option is not read: the room already knows its stake.
    auto refuse = [&] { Send(c, game::Login{.result = D::FAILED}); };
    auto g = FTServerCore::Guid::Parse(rawId);
    if (!g || !store.CheckSecret(g->ToString(), secret)) {
        Log("game sign-in refused for connection " + std::to_string(c.id));
        return refuse();
    }
    const std::string id = g->ToString();
    auto a = store.Load(id);
    if (!a) return refuse();
    a->moderator = IsModerator(*a);  // what the seats are told; not stored
    auto res = reservations.find(id);
    // The expiry is tested here as well because Tick clears old reservations only when it runs, so
    // a lapsed one may still be in the map.
    if (res == reservations.end() || res->second.expires < Now()) {
        Log("game sign-in refused: no room was named to " + id);
        return refuse();
    }
    auto rit = rooms.find(res->second.roomId);
    // A reservation is good for one sign-in. The room must be looked up before this line, since
    // erasing makes the iterator invalid.
    reservations.erase(res);
    if (rit == rooms.end()) return refuse();
    Room& r = *rit->second;
    if (r.kicked.count(id)) {
        Log("game sign-in refused: " + id + " was removed from room " + r.code);
        return refuse();
    }
    // Set only after every check on the account, its reservation and its removal from the room has
    // passed.
    c.account = id;
    // A player of this match coming back to the seat kept for them.
    for (int i = 0; i < 10; ++i) {
        Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (s.used && !s.bot && s.account == id) {
            if (s.connId) {
                if (Conn* old = Find(s.connId)) {
                    // The old connection is cut loose from the seat before it is dropped. When its
                    // close is handled, OnGameClosed finds no room for it and leaves the seat to
                    // the new connection.
                    old->seat = -1;
                    old->roomId = 0;
                    Drop(*old, "the player connected again");
                }
            }
            SeatPlayer(r, i, c, *a, true, secret);
            return;
        }
    }
    // This comes after the search for a held seat, so once the room has left the waiting stage
    // only players who already have a seat get in.
    if (r.stage != RoomStage::Waiting) return refuse();
    for (int i = 0; i < 10; ++i) {
        if (!r.seats[static_cast<std::size_t>(i)].used) {
            SeatPlayer(r, i, c, *a, false, secret);
            // The tenth player starts the countdown. The message goes out after SeatPlayer, so the
            // newcomer is connected to the seat and receives it too.
            if (r.Used() >= 10) {
                r.stage = RoomStage::Starting;
                r.stageEnds = Now() + Ms(kStartCountdown);
                Broadcast(r, protocol::Encode(game::Starting{.seconds = Secs(kStartCountdown)}));
            }
            return;
        }
    }
    // Reached when the room is still waiting but no seat is free.
    refuse();
}

void Server::Impl::OnGameClosed(Conn& c) {
    Room* r = RoomOf(c);
    if (!r || c.seat < 0) return;
    Seat& s = r->seats[static_cast<std::size_t>(c.seat)];
    // The seat may already belong to a newer connection of the same player; the close of an older
    // one must not empty it.
    if (s.connId != c.id) return;
    s.connId = 0;
    const auto out = protocol::Encode(game::UserOut{.seat = static_cast<std::uint8_t>(c.seat)});
    // Before the match the seat is freed for someone else. Once it runs, only the connection is
    // cleared and the account stays on the seat, which is what lets the player come back.
    if (r->stage == RoomStage::Waiting || r->stage == RoomStage::Starting) {
        s = Seat{};
        playingIn.erase(c.account);
        // If the last human leaves during the countdown the room goes back to waiting; with
        // someone still there the countdown goes on.
        if (r->stage == RoomStage::Starting && r->Humans() == 0) r->stage = RoomStage::Waiting;
    }
    Broadcast(*r, out);
}

void Server::Impl::CloseRoom(Room& r) {
    for (auto& s : r.seats) {
        if (!s.used || s.bot) continue;
        auto it = playingIn.find(s.account);
        // The entry is removed only if it names this room, as a player who declined to return may
        // already be playing in another.
        if (it != playingIn.end() && it->second == r.id) playingIn.erase(it);
        if (Conn* c = Find(s.connId)) {
            // The room is erased right after this call, so its connections must forget it now.
            // They are only marked for closing here.
            c->roomId = 0;
            c->seat = -1;
            c->closing = true;
        }
    }
}

void Server::Impl::Tick() {
    const std::int64_t now = Now();
    // Lapsed reservations go first, so the rooms below count only those that still hold.
    for (auto it = reservations.begin(); it != reservations.end();) {
        it = it->second.expires < now ? reservations.erase(it) : std::next(it);
    }
    for (auto it = rooms.begin(); it != rooms.end();) {
        Room& r = *it->second;
        // The room's own step comes before the closing test, which therefore sees the stage it has
        // just reached.
        TickRoom(r, now);
        bool pending = false;
        for (const auto& [acct, res] : reservations) pending = pending || res.roomId == r.id;
        bool anyone = false;
        for (const auto& s : r.seats) anyone = anyone || (s.used && !s.bot && s.connId);
        // Idle means no human is connected and none is on the way; bots do not keep a room open. A
        // running room is not closed for being idle, since its players may only be disconnected.
        const bool idle = !pending && !anyone;
        // A room nobody came to closes once the seats named to it lapse.
        const bool expired = (r.stage == RoomStage::Done && (now >= r.stageEnds || idle)) ||
                             (r.stage == RoomStage::Waiting && idle) ||
                             (r.stage != RoomStage::Running && r.stage != RoomStage::Done && idle &&
                              r.humansEverSeated);
        // A running match ends early only when no human seat is left that has not declined to
        // return. One player who merely lost the connection keeps it going.
        bool everyoneGone = r.stage == RoomStage::Running;
        for (const auto& s : r.seats) everyoneGone = everyoneGone && !(s.used && !s.bot && !s.gone);
        if (expired || everyoneGone) {
            LogLimited("room closed", "room " + r.code + " closed");
            CloseRoom(r);
            if (voiceAuthority) voiceAuthority->CloseRoom(r.id);
            // Erasing destroys the room behind r, so the log line, CloseRoom and the voice
            // authority have to come before it.
            it = rooms.erase(it);
            roomCount = rooms.size();
            trimDue = true;
        } else {
            ++it;
        }
    }
    // The allocator keeps what closed rooms freed for the process (measured:
    // a hundred megabytes of closed rooms stayed resident); hand it back, at
    // most once a second.
    if (trimDue && now - lastTrim >= 1000) {
        trimDue = false;
        lastTrim = now;
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
}

void Server::Impl::SyncVoice() {
    for (const auto& [id, o] : rooms) {
        const Room& r = *o;
        // A room gets its channels once a player sat down in it.
        if (!r.humansEverSeated) continue;
        // The member list is built afresh on each call, so players who left drop out and newly
        // dealt roles take effect. The caller must have a voice authority, as it is used below
        // without a test.
        std::vector<VoiceMember> members;
        for (int i = 0; i < 10; ++i) {
            const Seat& s = r.seats[static_cast<std::size_t>(i)];
            // A player away from the table may come back; one who declined to
            // has left the room.
            if (!s.used || s.bot || s.gone || s.matchToken.empty()) continue;
            const rules::Role role = Dealt(r) ? r.St().RoleOf(i) : rules::Role::None;
            // Only these three roles get into the night channel, and only after the deal; until
            // then the role is None and nobody does.
            const bool night = role == rules::Role::Ghost || role == rules::Role::Hand ||
                               role == rules::Role::Politician;
            members.push_back(
                {s.profile.nick + std::to_string(i), s.matchToken, s.nightToken, night});
        }
        const std::string channel = "qv-" + r.code;
        RoomChat& chat = roomChats[r.id];
        // The recorder is made once per room and kept, because each new one draws its own token
        // and the authority has to be given the one it signs in with.
        if (!chat.recorder) {
            ChatRecorderOptions o;
            o.channel = channel;
            // Ends in a letter: no client ever takes it for a seat.
            o.name = "qv-record-" + r.code + "-chat";
            o.log = [this](const std::string& line) { LogLimited("chat recorder", line); };
            chat.recorder = std::make_unique<ChatRecorder>(std::move(o));
        }
        voiceAuthority->SetRoom(r.id, channel, members,
                                {chat.recorder->Name(), chat.recorder->Token()});
    }
    // A recorder closes with its room.
    for (auto it = roomChats.begin(); it != roomChats.end();)
        it = rooms.count(it->first) ? std::next(it) : roomChats.erase(it);
}

void Server::Impl::PollChat() {
    // The server's clock counts milliseconds and the recorder's seconds, so its time limits need
    // this conversion.
    const double now = static_cast<double>(Now()) / 1000.0;
    std::optional<VoiceEndpoint> at;
    if (voice && voice->Running()) at = VoiceEndpoint{voice->Host(), voice->Port(), ""};
    for (auto& [id, chat] : roomChats) {
        auto room = rooms.find(id);
        // A room can close before SyncVoice next clears its chat entry; until then the entry is
        // passed over.
        if (room == rooms.end()) continue;
        Room& r = *room->second;
        // The channel must exist and have no changes outstanding, or the recorder would ask to
        // enter before its token is let in.
        const bool channelReady =
            voiceAuthority->MatchChannel(id) && voiceAuthority->Pending(id) == 0;
        chat.recorder->Poll(now, at, channelReady);
        for (ChatRecorder::Line& line : chat.recorder->Take()) {
            // Take has already emptied the recorder's list, so lines written outside a running
            // match are dropped here, not saved for later.
            if (r.stage != RoomStage::Running || !r.recorder.On()) continue;
            // A seat by the name its voice client shows, as the clients bind
            // one: the seat's nick and its digit. Lines of no seat are left out.
            const std::string& name = line.sender;
            // Only the last character is the seat and the rest must equal the nick: Ann13 is the
            // player Ann1 in seat 3, not Ann in seat 13.
            if (name.empty() || name.back() < '0' || name.back() > '9') continue;
            const int seat = name.back() - '0';
            if (seat >= r.seatCount) continue;
            const Seat& s = r.seats[static_cast<std::size_t>(seat)];
            if (!s.used || s.profile.nick != std::string_view(name).substr(0, name.size() - 1))
                continue;
            // On the match's own timeline: a replay at its own pace shows the
            // line when it was said.
            const double ms = static_cast<double>(Now() - r.matchBegan) * opt.speed;
            const auto at32 = static_cast<std::uint32_t>(std::clamp(ms, 0.0, 4.0e9));
            // Chat returns false once the record is full. The flag belongs to the room's chat
            // entry, so each room reports it once and not for every later line.
            if (!r.recorder.Chat(at32, seat, std::move(line.text)) && !chat.fullLogged) {
                chat.fullLogged = true;
                LogLimited("chat recorder", "room " + r.code + ": the record holds " +
                                                std::to_string(replay::kMaxChatLines) +
                                                " chat lines; later ones are left out");
            }
        }
    }
}

}  // namespace devserver
