// Rooms and game servers: matchmaking on the lobby, seating, and the life of
// a room until it closes. The match itself runs in Match.cpp, the requests of
// the seats during it in InMatch.cpp.
#include "devserver/Game.h"

#include <algorithm>

#include "devserver/Nick.h"
#include "devserver/ServerImpl.h"
#include "net/Define.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using rules::Tour;

namespace {

// Coin stakes offered by the option lists of the normal and ranked panels.
constexpr int kNormalStakes[] = {0, 100, 250, 500};
constexpr int kRankedStakes[] = {100, 250, 500, 1000};
constexpr int kRankedLevel = 15;
constexpr double kReservationSeconds = 30;  // real seconds, not scaled

}  // namespace

Room* Server::Impl::RoomOf(const Conn& c) {
    if (c.roomId == 0) return nullptr;
    auto it = rooms.find(c.roomId);
    return it == rooms.end() ? nullptr : it->second.get();
}

Room& Server::Impl::NewRoom(std::uint8_t type, int stakeIndex, int stake) {
    auto r = std::make_unique<Room>();
    r->id = nextRoomId++;
    r->type = type;
    r->stakeIndex = stakeIndex;
    r->stake = stake;
    r->created = Now();
    r->rng = rules::Random(opt.seed + static_cast<std::uint64_t>(r->id));
    r->gameServer = (r->id - 1) % opt.gameServers;
    if (type == D::ROOM_CUSTOM) {
        // Codes from a small alphabet without look-alikes; unique among open rooms.
        static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        for (;;) {
            std::string code;
            for (int i = 0; i < 6; ++i) code.push_back(alphabet[r->rng.Below(sizeof alphabet - 1)]);
            bool taken = false;
            for (const auto& [id, o] : rooms) taken = taken || o->code == code;
            if (!taken) {
                r->code = code;
                break;
            }
        }
    } else {
        r->code = "R" + std::to_string(r->id);
    }
    Room& ref = *r;
    rooms.emplace(r->id, std::move(r));
    return ref;
}

void Server::Impl::SendRoomReply(Conn& c, Room& r) {
    reservations[c.account] =
        Reservation{r.id, Now() + static_cast<std::int64_t>(kReservationSeconds * 1000)};
    auto p = Msg(D::FT_ROOM, r.type);
    p.AddStr16("127.0.0.1");
    int port = 0;
    for (const auto& l : listeners) {
        if (l.kind == ConnKind::Game && l.gameServer == r.gameServer) port = l.port;
    }
    // The client reads the port as a signed 16-bit number; Open keeps every
    // game port at or below kMaxGamePort.
    p.AddInt16(static_cast<std::int16_t>(port));
    if (r.type == D::ROOM_CUSTOM) p.AddStr16(r.code);
    Send(c, p);
}

// ---- matchmaking on the lobby ----

void Server::Impl::OnRoom(Conn& c, FPacket& p) {
    Fields f(p, "FT_ROOM");
    const std::uint8_t sub = f.Byte("sub-code");
    auto acc = Signed(c, "FT_ROOM");
    if (!acc) return;
    const Account& a = *acc;
    auto refuse = [&](std::uint8_t reason) {
        auto m = Msg(D::FT_ROOM, D::ROOM_REFUSED);
        m.AddByte(reason);
        Send(c, m);
    };
    auto running = [&]() -> Room* {
        auto it = playingIn.find(a.id);
        if (it == playingIn.end()) return nullptr;
        auto r = rooms.find(it->second);
        return r == rooms.end() ? nullptr : r->second.get();
    };
    if (sub == D::ROOM_NORMAL || sub == D::ROOM_RANKED) {
        Fields r(p, sub == D::ROOM_NORMAL ? "ROOM_NORMAL" : "ROOM_RANKED");
        const int option = r.I16("option");
        const bool voice = r.Byte("voice") == 1;
        const int language = r.Byte("language");
        const bool ranked = sub == D::ROOM_RANKED;
        const int count = ranked ? static_cast<int>(std::size(kRankedStakes))
                                 : static_cast<int>(std::size(kNormalStakes));
        if (option < 0 || option >= count) r.Fail("option", "no such stake");
        const int stake = ranked ? kRankedStakes[option] : kNormalStakes[option];
        if (running()) return refuse(D::REFUSE_INGAME);
        if (ranked && a.level < kRankedLevel) {
            auto n = Msg(D::FT_NOTICE, D::NOTICE_CUSTOM);
            n.AddStr8("Ranked matches open at level 15.");
            Send(c, n);
            return;
        }
        if (a.coins < stake) return refuse(D::REFUSE_COIN);
        Room* room = nullptr;
        for (auto& [id, o] : rooms) {
            if (o->type != sub || o->stakeIndex != option || o->language != language) continue;
            if (o->stage != RoomStage::Waiting || o->kicked.count(a.id)) continue;
            int pending = 0;
            for (const auto& [acct, res] : reservations) pending += res.roomId == o->id ? 1 : 0;
            if (o->Used() + pending < 10) {
                room = o.get();
                break;
            }
        }
        if (!room) {
            room = &NewRoom(sub, option, stake);
            room->voice = voice;
            room->language = language;
        }
        SendRoomReply(c, *room);
        return;
    }
    if (sub == D::ROOM_CUSTOM) {
        Fields r(p, "ROOM_CUSTOM");
        const int action = r.Byte("action");
        if (action == D::ROOM_CREATE) {
            r.Byte("option");
            const bool voice = r.Byte("voice") == 1;
            if (running()) return refuse(D::REFUSE_INGAME);
            Room& room = NewRoom(D::ROOM_CUSTOM, 0, 0);
            room.voice = voice;
            SendRoomReply(c, room);
            return;
        }
        if (action == D::ROOM_JOIN) {
            std::string code = r.Str16("code", 16);
            for (char& ch : code)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (running()) return refuse(D::REFUSE_INGAME);
            for (auto& [id, o] : rooms) {
                if (o->type != D::ROOM_CUSTOM || o->code != code) continue;
                if (o->kicked.count(a.id)) return refuse(D::REFUSE_NOTEXIST);
                if (o->stage != RoomStage::Waiting || o->Used() >= 10)
                    return refuse(D::REFUSE_ROOMFULL);
                SendRoomReply(c, *o);
                return;
            }
            return refuse(D::REFUSE_NOTEXIST);
        }
        r.Fail("action", "unknown custom room action");
    }
    if (sub == D::ROOM_CONTINUE) {
        Fields r(p, "ROOM_CONTINUE");
        const int answer = r.Byte("answer");
        Room* room = running();
        if (!room) return;
        if (answer == 1) {
            SendRoomReply(c, *room);
            return;
        }
        for (auto& s : room->seats) {
            if (s.used && s.account == a.id) s.gone = true;
        }
        playingIn.erase(a.id);
        return;
    }
    f.Fail("sub-code", "unknown room request " + std::to_string(sub));
}

// ---- the game server ----

FPacket Server::Impl::UserIn(const Room& r, int seat) const {
    const Seat& s = r.seats[static_cast<std::size_t>(seat)];
    const Account& a = s.profile;
    auto p = Msg(D::FT_GAME, D::GAME_USERIN);
    p.AddStr16(a.nick);
    p.AddByte(static_cast<std::uint8_t>(seat));
    p.AddByte(static_cast<std::uint8_t>(a.mask));
    p.AddByte(static_cast<std::uint8_t>(a.frame));
    p.AddByte(static_cast<std::uint8_t>(a.background));
    p.AddByte(static_cast<std::uint8_t>(a.tomb));
    p.AddByte((s.bot || s.connId) ? 1 : 0);
    p.AddByte(r.st.started && r.st.Valid(seat) && !r.st.Alive(seat) ? 1 : 0);
    p.AddInt32(a.level);
    p.AddInt32(a.exp);
    p.AddInt32(LevelExp(a.level));
    p.AddByte(static_cast<std::uint8_t>(RankOf(a.rating)));
    p.AddByte(static_cast<std::uint8_t>(a.mostPlayed));
    p.AddInt16(static_cast<std::int16_t>(a.matches > 0 ? a.wins * 1000 / a.matches : 0));
    p.AddInt32(a.nickQueue);
    p.AddByte(255);  // no gift shown
    p.AddByte(a.moderator ? 1 : 0);
    p.AddByte(a.showRank ? 1 : 0);
    p.AddStr16(a.about);
    return p;
}

void Server::Impl::Broadcast(Room& r, const FPacket& p, int exceptSeat) {
    for (int i = 0; i < 10; ++i) {
        const Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (i != exceptSeat && s.used && s.connId) SendTo(s.connId, p);
    }
}

void Server::Impl::ToSeat(Room& r, int seat, const FPacket& p) {
    if (seat < 0 || seat >= 10) return;
    const Seat& s = r.seats[static_cast<std::size_t>(seat)];
    if (s.used && s.connId) SendTo(s.connId, p);
}

void Server::Impl::Later(Room& r, std::int64_t at, int toSeat, const FPacket& p) {
    const auto bytes = p.Payload();
    r.outbox.push_back({at, toSeat, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

void Server::Impl::SeatPlayer(Room& r, int seat, Conn& c, const Account& a, bool returning) {
    Seat& s = r.seats[static_cast<std::size_t>(seat)];
    s.used = true;
    s.bot = false;
    s.account = a.id;
    s.profile = a;
    s.connId = c.id;
    s.gone = false;
    c.roomId = r.id;
    c.seat = seat;
    if (!r.humansEverSeated) r.firstJoin = Now();
    r.humansEverSeated = true;

    auto login = Msg(D::FT_GAME, D::GAME_LOGIN);
    login.AddByte(D::SUCCESS);
    login.AddStr16(r.code);
    login.AddByte(r.type);
    login.AddByte(r.voice ? 1 : 0);
    Send(c, login);

    auto me = Msg(D::FT_GAME, D::GAME_MYINFO);
    me.AddStr16("qv-" + r.code);
    me.AddStr16(a.nick);
    me.AddByte(static_cast<std::uint8_t>(seat));
    me.AddByte(static_cast<std::uint8_t>(a.mask));
    me.AddByte(static_cast<std::uint8_t>(a.frame));
    me.AddByte(static_cast<std::uint8_t>(a.background));
    me.AddByte(static_cast<std::uint8_t>(a.tomb));
    me.AddByte(1);
    me.AddByte(r.st.started && r.st.Valid(seat) && !r.st.Alive(seat) ? 1 : 0);
    me.AddInt32(a.level);
    me.AddInt32(a.exp);
    me.AddInt32(LevelExp(a.level));
    me.AddByte(static_cast<std::uint8_t>(RankOf(a.rating)));
    me.AddByte(static_cast<std::uint8_t>(a.mostPlayed));
    me.AddInt16(static_cast<std::int16_t>(a.matches > 0 ? a.wins * 1000 / a.matches : 0));
    me.AddInt32(a.nickQueue);
    me.AddByte(255);
    me.AddInt32(a.coins);
    me.AddByte(a.moderator ? 1 : 0);
    me.AddByte(a.showRank ? 1 : 0);
    me.AddStr16(a.about);
    Send(c, me);

    for (int i = 0; i < 10; ++i) {
        if (i != seat && r.seats[static_cast<std::size_t>(i)].used) Send(c, UserIn(r, i));
    }
    Broadcast(r, UserIn(r, seat), seat);

    if (returning && r.stage == RoomStage::Running) {
        Send(c, Msg(D::FT_GAME, D::GAME_START));
    }
    if (returning && r.stage == RoomStage::Running && r.st.roleAssigned) {
        auto role = Msg(D::FT_GAME, D::GAME_ROUND);
        role.AddByte(B(Tour::RoleAssigned));
        role.AddByte(static_cast<std::uint8_t>(r.st.RoleOf(seat)));
        role.AddByte(0);
        Send(c, role);
        if (rules::IsEvil(r.st.RoleOf(seat))) {
            for (int i = 0; i < r.seatCount; ++i) {
                if (!rules::IsEvil(r.st.RoleOf(i))) continue;
                auto d = Msg(D::FT_GAME, D::GAME_DEMONS);
                d.AddByte(static_cast<std::uint8_t>(i));
                Send(c, d);
            }
        }
        if (r.st.IsLover(seat)) {
            auto l = Msg(D::FT_GAME, D::GAME_SHOWLOVE);
            l.AddByte(static_cast<std::uint8_t>(r.st.lover1));
            l.AddByte(static_cast<std::uint8_t>(r.st.lover2));
            Send(c, l);
        }
        if (r.st.tour != Tour::None)
            SendRound(r, seat, B(r.st.tour), std::max<std::int64_t>(0, r.stageEnds - Now()));
    }
}

void Server::Impl::OnGameOpen(Conn& c, FPacket& p) {
    // FT_LOGIN without a sub-code: Int16-prefixed id, Int16-prefixed hash, Int16 coin option.
    Fields f(p, "game opening");
    const std::string rawId = f.Str16("account id", 64);
    const std::string secret = f.Str16("hash", 128);
    f.I16("coin option");  // the room already knows its stake
    auto refuse = [&] {
        auto m = Msg(D::FT_GAME, D::GAME_LOGIN);
        m.AddByte(D::FAILED);
        Send(c, m);
    };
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
    if (res == reservations.end() || res->second.expires < Now()) {
        Log("game sign-in refused: no room was named to " + id);
        return refuse();
    }
    auto rit = rooms.find(res->second.roomId);
    reservations.erase(res);
    if (rit == rooms.end()) return refuse();
    Room& r = *rit->second;
    if (r.kicked.count(id)) {
        Log("game sign-in refused: " + id + " was removed from room " + r.code);
        return refuse();
    }
    c.account = id;
    // A player of this match coming back to the seat kept for them.
    for (int i = 0; i < 10; ++i) {
        Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (s.used && !s.bot && s.account == id) {
            if (s.connId) {
                if (Conn* old = Find(s.connId)) {
                    old->seat = -1;
                    old->roomId = 0;
                    Drop(*old, "the player connected again");
                }
            }
            SeatPlayer(r, i, c, *a, true);
            return;
        }
    }
    if (r.stage != RoomStage::Waiting) return refuse();
    for (int i = 0; i < 10; ++i) {
        if (!r.seats[static_cast<std::size_t>(i)].used) {
            SeatPlayer(r, i, c, *a, false);
            if (r.Used() >= 10) {
                r.stage = RoomStage::Starting;
                r.stageEnds = Now() + Ms(kStartCountdown);
                auto m = Msg(D::FT_GAME, D::GAME_STARTING);
                m.AddByte(Secs(kStartCountdown));
                Broadcast(r, m);
            }
            return;
        }
    }
    refuse();
}

void Server::Impl::OnGameClosed(Conn& c) {
    Room* r = RoomOf(c);
    if (!r || c.seat < 0) return;
    Seat& s = r->seats[static_cast<std::size_t>(c.seat)];
    if (s.connId != c.id) return;
    s.connId = 0;
    auto out = Msg(D::FT_GAME, D::GAME_USEROUT);
    out.AddByte(static_cast<std::uint8_t>(c.seat));
    if (r->stage == RoomStage::Waiting || r->stage == RoomStage::Starting) {
        s = Seat{};
        playingIn.erase(c.account);
        if (r->stage == RoomStage::Starting && r->Humans() == 0) r->stage = RoomStage::Waiting;
    }
    Broadcast(*r, out);
}

void Server::Impl::CloseRoom(Room& r) {
    for (auto& s : r.seats) {
        if (!s.used || s.bot) continue;
        auto it = playingIn.find(s.account);
        if (it != playingIn.end() && it->second == r.id) playingIn.erase(it);
        if (Conn* c = Find(s.connId)) {
            c->roomId = 0;
            c->seat = -1;
            c->closing = true;
        }
    }
}

void Server::Impl::Tick() {
    const std::int64_t now = Now();
    for (auto it = reservations.begin(); it != reservations.end();) {
        it = it->second.expires < now ? reservations.erase(it) : std::next(it);
    }
    for (auto it = rooms.begin(); it != rooms.end();) {
        Room& r = *it->second;
        TickRoom(r, now);
        bool pending = false;
        for (const auto& [acct, res] : reservations) pending = pending || res.roomId == r.id;
        bool anyone = false;
        for (const auto& s : r.seats) anyone = anyone || (s.used && !s.bot && s.connId);
        const bool idle = !pending && !anyone;
        const bool expired = (r.stage == RoomStage::Done && (now >= r.stageEnds || idle)) ||
                             (r.stage == RoomStage::Waiting && idle && now - r.created > 60000) ||
                             (r.stage != RoomStage::Running && r.stage != RoomStage::Done && idle &&
                              r.humansEverSeated);
        bool everyoneGone = r.stage == RoomStage::Running;
        for (const auto& s : r.seats) everyoneGone = everyoneGone && !(s.used && !s.bot && !s.gone);
        if (expired || everyoneGone) {
            Log("room " + r.code + " closed");
            CloseRoom(r);
            it = rooms.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace devserver
