// Rooms and game servers: matchmaking, seating, and matches run by rules/.
#include <algorithm>

#include "devserver/Nick.h"
#include "devserver/ServerImpl.h"
#include "net/Define.h"
#include "rules/Deal.h"
#include "rules/Picks.h"
#include "rules/Resolution.h"
#include "rules/Tally.h"
#include "rules/View.h"
#include "rules/WinCheck.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using rules::Role;
using rules::Tour;

namespace {

// Coin stakes offered by the option lists of the normal and ranked panels.
constexpr int kNormalStakes[] = {0, 100, 250, 500};
constexpr int kRankedStakes[] = {100, 250, 500, 1000};
constexpr int kRankedLevel = 15;
constexpr double kReservationSeconds = 30;  // real seconds, not scaled
constexpr double kStartCountdown = 5;
constexpr double kRoleWheel = 8;
constexpr double kRoleShown = 5;
constexpr double kDayNight = 3;
constexpr double kNight = 30;
constexpr double kAnnounce = 5;
constexpr double kDoneCountdown = 10;
// A finished match keeps its players' connections until they leave (the
// client leaves through its exit button, whenever the player is done with the
// results), but not for ever. Real seconds: --speed does not shorten it.
constexpr std::int64_t kFinishedRoomMs = 10 * 60 * 1000;

const char* kBotNames[] = {"Ayla",  "Bora",  "Cemre", "Deniz", "Efe",
                           "Ferda", "Gizem", "Harun", "Ilgaz", "Jale"};

constexpr std::uint8_t B(Tour t) {
    return static_cast<std::uint8_t>(t);
}

bool IsNightTurn(Tour t) {
    return t == Tour::DarkVoting;
}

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

// ---- in-match requests ----

void Server::Impl::OnGame(Conn& c, FPacket& p) {
    Fields f(p, "FT_GAME");
    const std::uint8_t sub = f.Byte("sub-code");
    Room* rp = RoomOf(c);
    if (!rp) return;
    Room& r = *rp;
    const int seat = c.seat;
    rules::MatchState& st = r.st;
    const bool running = r.stage == RoomStage::Running;
    switch (sub) {
        case D::GAME_VOTE: {  // byte target seat, byte option
            Fields m(p, "GAME_VOTE");
            const int target = m.Seat("target", 10);
            const int option = m.Byte("option");
            if (!running || !rules::CanAct(st, seat) || !st.Valid(target)) return;
            rules::PickResult res;
            if (st.tour == Tour::DarkVoting && st.RoleOf(seat) == Role::Eros && !st.erosUsed) {
                // The Eros names both lovers at once: the option is the first.
                if (!st.Valid(option)) m.Fail("option", "first lover out of range");
                auto first = rules::Pick(st, seat, option, 0);
                if (!first.accepted) return;
                res = rules::Pick(st, seat, target, 0);
                if (!res.accepted) {
                    st.erosFirst = -1;
                    return;
                }
            } else if (st.tour == Tour::DarkVoting && st.RoleOf(seat) == Role::Hand &&
                       !st.HandHoldsKill()) {
                if (option != 1 && option != 2)
                    m.Fail("option", "the Hand picks captive or follow");
                res = rules::Pick(st, seat, target, option);
            } else {
                res = rules::Pick(st, seat, target, 0);
            }
            if (!res.accepted) {
                Log("vote of seat " + std::to_string(seat) + " on " + std::to_string(target) +
                    " not allowed now");
                return;
            }
            AfterPick(r, seat, res.events);
            auto echo = Msg(D::FT_GAME, D::GAME_VOTENEW);
            echo.AddByte(static_cast<std::uint8_t>(seat));
            echo.AddByte(static_cast<std::uint8_t>(target));
            if (IsNightTurn(st.tour)) {
                ToSeat(r, seat, echo);
            } else {
                Broadcast(r, echo);
            }
            if (!r.resolving && TurnsDone(r)) EndTour(r);
            return;
        }
        case D::GAME_SKIP: {
            if (!running) return;
            if ((st.tour == Tour::Defend1 && seat == st.hanging1) ||
                (st.tour == Tour::Defend2 && seat == st.hanging2)) {
                EndTour(r);  // the defender ends the defence
                return;
            }
            auto res = rules::Skip(st, seat);
            if (!res.accepted) return;
            auto echo = Msg(D::FT_GAME, D::GAME_SKIP);
            echo.AddByte(static_cast<std::uint8_t>(seat));
            if (IsNightTurn(st.tour)) {
                ToSeat(r, seat, echo);
            } else {
                Broadcast(r, echo);
            }
            if (!r.resolving && TurnsDone(r)) EndTour(r);
            return;
        }
        case D::GAME_LEGENDKILL: {  // byte target seat
            Fields m(p, "GAME_LEGENDKILL");
            const int target = m.Seat("target", 10);
            if (!running) return;
            auto res = rules::LegendKill(st, seat, target);
            if (!res.accepted) Log("legend kill of seat " + std::to_string(seat) + " not allowed");
            return;
        }
        case D::GAME_CHALICE: {  // byte: the role wished for
            Fields m(p, "GAME_CHALICE");
            const int role = m.Byte("chalice");
            if (!D::IsRole(role)) m.Fail("chalice", "not a role");
            Seat& s = r.seats[static_cast<std::size_t>(seat)];
            if (!running || st.tour != Tour::RoleAssigning || s.chaliceRole != 0) return;
            auto a = store.Load(s.account);
            if (!a || a->chalices <= 0) return;
            --a->chalices;
            Transaction tx(store);
            store.Save(*a);
            tx.Commit();
            s.chaliceRole = role;
            return;
        }
        case D::GAME_EMOTE: {  // byte pack, byte emote
            Fields m(p, "GAME_EMOTE");
            const int pack = m.Byte("pack");
            const int emote = m.Byte("emote");
            const auto& packs = catalogue.Content().emotePacks;
            if (pack >= static_cast<int>(packs.size())) m.Fail("pack", "no such emote pack");
            if (emote >= packs[static_cast<std::size_t>(pack)].emotes)
                m.Fail("emote", "no such emote");
            const CatalogueItem* it = catalogue.ByGameId('E', pack);
            if (!it || !store.Owns(c.account, it->id)) return;
            auto e = Msg(D::FT_GAME, D::GAME_EMOTE);
            e.AddByte(static_cast<std::uint8_t>(seat));
            e.AddByte(static_cast<std::uint8_t>(pack));
            e.AddByte(static_cast<std::uint8_t>(emote));
            Broadcast(r, e);
            return;
        }
        case D::GAME_GIFT: {  // byte target seat, byte gift
            Fields m(p, "GAME_GIFT");
            const int target = m.Seat("target", 10);
            const int gift = m.Byte("gift");
            const auto& prices = catalogue.Content().giftPrices;
            if (gift >= static_cast<int>(prices.size())) m.Fail("gift", "no such gift");
            if (!r.seats[static_cast<std::size_t>(target)].used) return;
            auto a = store.Load(c.account);
            const int price = prices[static_cast<std::size_t>(gift)];
            if (!a || a->coins < price) return;
            a->coins -= price;
            Transaction tx(store);
            store.Save(*a);
            tx.Commit();
            r.seats[static_cast<std::size_t>(seat)].profile.coins = a->coins;
            auto g = Msg(D::FT_GAME, D::GAME_GIFT);
            g.AddByte(static_cast<std::uint8_t>(seat));
            g.AddByte(static_cast<std::uint8_t>(target));
            g.AddByte(static_cast<std::uint8_t>(gift));
            Broadcast(r, g);
            auto coin = Msg(D::FT_GAME, D::GAME_COIN);
            coin.AddInt32(a->coins);
            Send(c, coin);
            return;
        }
        case D::GAME_KICK: {  // byte-prefixed nick, Int32 number
            Fields m(p, "GAME_KICK");
            const std::string nick = m.Str8("nick", 64);
            const int number = m.I32("number");
            auto me = store.Load(c.account);
            if (!me || !IsModerator(*me)) {
                Log("kick refused: seat " + std::to_string(seat) + " is no moderator");
                return;
            }
            for (int i = 0; i < 10; ++i) {
                Seat& s = r.seats[static_cast<std::size_t>(i)];
                if (!s.used || s.bot || i == seat) continue;
                if (s.profile.nick != nick || s.profile.nickQueue != number) continue;
                Log("room " + r.code + ": seat " + std::to_string(seat) + " removed seat " +
                    std::to_string(i));
                r.kicked.insert(s.account);
                s.gone = true;
                playingIn.erase(s.account);
                if (Conn* k = Find(s.connId)) {
                    auto n = Msg(D::FT_NOTICE, D::NOTICE_CUSTOM);
                    n.AddStr8("You were removed from the match by a moderator.");
                    Send(*k, n);
                    k->closing = true;
                }
            }
            return;
        }
        default:
            return;
    }
}

void Server::Impl::OnReport(Conn& c, FPacket& p) {
    // FT_REPORT: seat byte, then six cause flags.
    Fields f(p, "FT_REPORT");
    const int seat = f.Seat("seat", 10);
    int flags = 0;
    static const char* names[] = {"abuse", "sabotage", "spam", "leaving", "behaviour", "cheating"};
    for (int i = 0; i < 6; ++i) {
        if (f.Byte(names[i]) == 1) flags |= 1 << i;
    }
    Room* r = RoomOf(c);
    const Seat* s = r ? &r->seats[static_cast<std::size_t>(seat)] : nullptr;
    if (!s || !s->used || s->bot || seat == c.seat || flags == 0) {
        SendNotice(c, D::NOTICE_REPORTFAIL);
        return;
    }
    Transaction tx(store);
    store.AddReport(c.account, s->account, flags);
    tx.Commit();
    SendNotice(c, D::NOTICE_REPORTSUCCESS);
}

// ---- the match ----

void Server::Impl::FillBots(Room& r) {
    int bots = 0;
    for (const auto& s : r.seats) bots += (s.used && s.bot) ? 1 : 0;
    for (int i = 0; i < 10 && bots < opt.bots; ++i) {
        Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (s.used) continue;
        s = Seat{};
        s.used = true;
        s.bot = true;
        s.profile.nick = kBotNames[i];
        s.profile.nickQueue = 9000 + i;
        s.profile.level = 1 + static_cast<int>(r.rng.Below(30));
        s.profile.mask = catalogue.Content().maskRanks.empty()
                             ? 0
                             : static_cast<int>(r.rng.Below(static_cast<std::uint32_t>(
                                   catalogue.Content().maskRanks.size())));
        ++bots;
        Broadcast(r, UserIn(r, i));
    }
}

bool Server::Impl::ElectionNeeded(const Room& r) const {
    return !r.st.Alive(r.st.leader) && r.st.AliveCount() >= 5;
}

bool Server::Impl::TurnsDone(const Room& r) const {
    if (!rules::IsTurnTour(r.st.tour) || r.st.tour == Tour::RoleAssigning) return false;
    for (int i = 0; i < r.st.Count(); ++i) {
        if (rules::CanAct(r.st, i)) return false;
    }
    return true;
}

std::uint8_t Server::Impl::ActingRole(const Room& r, int seat) const {
    const auto& st = r.st;
    if (!st.Alive(seat)) return D::ROLE_PHILOSOPHER;
    switch (st.RoleOf(seat)) {
        case Role::Ghost:
            return D::ROLE_GHOST;
        case Role::Hand:
            return st.HandHoldsKill() ? D::ROLE_GHOST : D::ROLE_HAND;
        case Role::Politician:
            return st.RoleAlive(Role::Ghost) ? D::ROLE_POLITICIAN : D::ROLE_GHOST;
        case Role::Stalker:
            return st.stalkerUsed ? D::ROLE_PHILOSOPHER : D::ROLE_STALKER;
        case Role::Sorcerer:
            return st.sorcererUsed ? D::ROLE_PHILOSOPHER : D::ROLE_SORCERER;
        case Role::Healer:
            return D::ROLE_HEALER;
        case Role::Eros:
            return st.erosUsed ? D::ROLE_PHILOSOPHER : D::ROLE_EROS;
        case Role::Legend:
            return D::ROLE_LEGEND;
        default:
            return D::ROLE_PHILOSOPHER;
    }
}

void Server::Impl::SendRound(Room& r, int seat, std::uint8_t tour, std::int64_t remainingMs) {
    const auto& st = r.st;
    const std::uint8_t cd = Secs(static_cast<double>(remainingMs) * opt.speed / 1000.0);
    auto p = Msg(D::FT_GAME, D::GAME_ROUND);
    p.AddByte(tour);
    switch (static_cast<Tour>(tour)) {
        case Tour::RoleAssigning:
            p.AddByte(0);
            for (int i = 0; i < 9; ++i) p.AddInt32(0);
            break;
        case Tour::RoleAssigned:
            p.AddByte(static_cast<std::uint8_t>(st.RoleOf(seat)));
            p.AddByte(cd);
            break;
        case Tour::LeaderVoted:
            p.AddByte(static_cast<std::uint8_t>(st.leader));
            p.AddByte(cd);
            break;
        case Tour::DarkVoting:
            p.AddByte(ActingRole(r, seat));
            p.AddByte(cd);
            break;
        case Tour::BrightVoting:
            p.AddByte(cd);
            p.AddByte(st.legendUsed ? 1 : 0);
            break;
        case Tour::DefendStarting:
        case Tour::DefendVoting: {
            const bool two = st.hanging2 >= 0;
            p.AddByte(two ? 2 : 1);
            p.AddByte(static_cast<std::uint8_t>(st.hanging1));
            if (two) p.AddByte(static_cast<std::uint8_t>(st.hanging2));
            p.AddByte(cd);
            break;
        }
        case Tour::Defend1:
            p.AddByte(static_cast<std::uint8_t>(st.hanging1));
            p.AddByte(cd);
            break;
        case Tour::Defend2:
            p.AddByte(static_cast<std::uint8_t>(st.hanging2));
            p.AddByte(cd);
            break;
        case Tour::Eros:
        case Tour::LeaderSpeaking:
        case Tour::LeaderVoting:
        case Tour::Dark:
        case Tour::Bright:
        case Tour::BrightSpeaking:
            p.AddByte(cd);
            break;
        default:
            break;  // 10 to 13, 20 and above carry nothing
    }
    ToSeat(r, seat, p);
}

void Server::Impl::StartMatch(Room& r) {
    // Seats are dealt as one table: holes below the last used seat get bots.
    int last = -1;
    for (int i = 0; i < 10; ++i) {
        if (r.seats[static_cast<std::size_t>(i)].used) last = i;
    }
    const int saved = opt.bots;
    opt.bots = 9;
    for (int i = 0; i <= last; ++i) {
        if (!r.seats[static_cast<std::size_t>(i)].used) {
            // FillBots fills the lowest free seats first, so one call per hole.
            FillBots(r);
            break;
        }
    }
    opt.bots = saved;
    last = -1;
    for (int i = 0; i < 10; ++i) {
        if (r.seats[static_cast<std::size_t>(i)].used) last = i;
    }
    r.seatCount = last + 1;
    // Free seats above the table stay free: FillBots above may have added some.
    for (int i = r.seatCount; i < 10; ++i) r.seats[static_cast<std::size_t>(i)] = Seat{};
    r.st = rules::MatchState{};
    r.st.players.resize(static_cast<std::size_t>(r.seatCount));
    for (int i = 0; i < r.seatCount; ++i) {
        r.st.At(i).name = r.seats[static_cast<std::size_t>(i)].profile.nick;
    }
    r.st.started = true;
    r.stage = RoomStage::Running;
    for (const auto& s : r.seats) {
        if (s.used && !s.bot) playingIn[s.account] = r.id;
    }
    Broadcast(r, Msg(D::FT_GAME, D::GAME_START));
    Log("room " + r.code + ": match of " + std::to_string(r.seatCount) + " seats starts");
    EnterTour(r, B(Tour::RoleAssigning));
}

void Server::Impl::EnterTour(Room& r, std::uint8_t tour) {
    auto& st = r.st;
    st.tour = static_cast<Tour>(tour);
    st.leaderChooseTour = rules::IsLeaderChooseTour(st.tour);
    const std::int64_t now = Now();
    double secs = 0;
    switch (st.tour) {
        case Tour::RoleAssigning:
            secs = kRoleWheel;
            break;
        case Tour::RoleAssigned:
            secs = kRoleShown;
            break;
        case Tour::LeaderSpeaking:
            secs = D::TIME_LEADSPEAK;
            break;
        case Tour::LeaderVoting:
            secs = D::TIME_OTHERVOTES;
            break;
        case Tour::LeaderVoted:
            secs = D::TIME_NOTICE;
            break;
        case Tour::Dark:
            secs = kDayNight;
            st.night = true;
            break;
        case Tour::DarkVoting:
            secs = kNight;
            break;
        case Tour::Bright:
            secs = kDayNight;
            st.night = false;
            break;
        case Tour::BrightSpeaking:
            secs = D::TIME_ALLSPEAK;
            break;
        case Tour::BrightVoting:
            secs = D::TIME_OTHERVOTES;
            break;
        case Tour::DefendStarting:
            secs = kAnnounce;
            break;
        case Tour::Defend1:
        case Tour::Defend2:
            secs = D::TIME_LEADSPEAK;
            break;
        case Tour::DefendVoting:
            secs = D::TIME_OTHERVOTES;
            break;
        default:
            secs = 0;
            break;
    }
    r.stageEnds = now + Ms(secs);
    r.resolving = false;
    if (rules::IsTurnTour(st.tour) && st.tour != Tour::RoleAssigning) st.PrepareTurns();
    for (int i = 0; i < r.seatCount; ++i) SendRound(r, i, tour, r.stageEnds - now);
    r.botActAt.fill(0);
    if (rules::IsTurnTour(st.tour) && st.tour != Tour::RoleAssigning) {
        for (int i = 0; i < r.seatCount; ++i) {
            const Seat& s = r.seats[static_cast<std::size_t>(i)];
            if (!rules::CanAct(st, i)) continue;
            const bool noPower =
                st.tour == Tour::DarkVoting &&
                (ActingRole(r, i) == D::ROLE_PHILOSOPHER || ActingRole(r, i) == D::ROLE_LEGEND ||
                 ActingRole(r, i) == D::ROLE_POLITICIAN);
            if (noPower || (!s.bot && s.connId == 0)) {
                rules::Pass(st, i);  // nothing to do tonight, or nobody at the seat
            } else if (s.bot) {
                const double wait = 1.0 + r.rng.Below(3000) / 1000.0;
                r.botActAt[static_cast<std::size_t>(i)] = std::min(now + Ms(wait), r.stageEnds - 1);
            }
        }
        if (TurnsDone(r)) r.stageEnds = now;  // nobody left to wait for
    }
}

void Server::Impl::PlayEvents(Room& r, const std::vector<rules::Event>& events, std::int64_t base) {
    using rules::EventKind;
    std::vector<bool> used(events.size(), false);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (used[i]) continue;
        const rules::Event& e = events[i];
        const std::int64_t at = base + Ms(e.announce);
        switch (e.kind) {
            case EventKind::Death: {
                auto m = Msg(D::FT_GAME, D::GAME_DEAD);
                m.AddByte(static_cast<std::uint8_t>(e.reason));
                m.AddByte(static_cast<std::uint8_t>(e.seat));
                int duration = e.duration;
                if (e.reason == rules::DeathReason::Legend) {
                    int lover = -1;
                    for (std::size_t j = i + 1; j < events.size(); ++j) {
                        const auto& o = events[j];
                        if (o.kind == EventKind::Death && o.reason == rules::DeathReason::Love) {
                            lover = o.seat;
                            used[j] = true;
                            duration = o.announce + o.duration - e.announce;
                            break;
                        }
                    }
                    m.AddByte(lover >= 0 ? 2 : 1);
                    if (lover >= 0) m.AddByte(static_cast<std::uint8_t>(lover));
                }
                m.AddByte(Secs(duration));
                Later(r, at, -1, m);
                break;
            }
            case EventKind::Healed:
            case EventKind::Unhanged: {
                auto m = Msg(D::FT_GAME, D::GAME_DEAD);
                m.AddByte(e.kind == EventKind::Healed ? D::DEAD_HEALER : D::DEAD_UNHANG);
                m.AddByte(Secs(e.duration));
                Later(r, at, -1, m);
                break;
            }
            case EventKind::Revival: {
                auto m = Msg(D::FT_GAME, D::GAME_ALIVE);
                m.AddByte(static_cast<std::uint8_t>(e.seat));
                m.AddByte(Secs(e.duration));
                Later(r, at, -1, m);
                break;
            }
            case EventKind::Reveal: {
                if (!r.st.Valid(e.by) || !r.st.Valid(e.seat)) break;
                auto m =
                    Msg(D::FT_GAME, e.role != Role::None ? D::GAME_SHOWROLE : D::GAME_SHOWTEAM);
                m.AddByte(static_cast<std::uint8_t>(e.seat));
                m.AddByte(
                    static_cast<std::uint8_t>(e.role != Role::None ? e.role : r.st.RoleOf(e.seat)));
                Later(r, base + Ms(e.at), e.by, m);
                break;
            }
            case EventKind::Lovers: {
                if (!r.st.Valid(e.seat) || !r.st.Valid(e.other)) break;
                auto m = Msg(D::FT_GAME, D::GAME_SHOWLOVE);
                m.AddByte(static_cast<std::uint8_t>(e.seat));
                m.AddByte(static_cast<std::uint8_t>(e.other));
                Later(r, base + Ms(e.at), e.seat, m);
                Later(r, base + Ms(e.at), e.other, m);
                const int eros = r.st.SeatOf(Role::Eros);
                if (eros != e.seat && eros != e.other) Later(r, base + Ms(e.at), eros, m);
                break;
            }
            case EventKind::Blocked:
                Later(r, base + Ms(e.at), e.seat, Msg(D::FT_GAME, D::GAME_ROLEBLOCKED));
                break;
            default:
                break;  // the client derives texts, vote marks and leader marks itself
        }
    }
}

void Server::Impl::AfterPick(Room& r, int seat, const std::vector<rules::Event>& events) {
    (void)seat;
    PlayEvents(r, events, Now());
}

void Server::Impl::EndTour(Room& r) {
    auto& st = r.st;
    const std::int64_t now = Now();
    // Turns not taken in time end without a pick.
    if (rules::IsTurnTour(st.tour) && st.tour != Tour::RoleAssigning) {
        for (int i = 0; i < st.Count(); ++i) {
            if (rules::CanAct(st, i)) rules::Pass(st, i);
        }
    }
    switch (st.tour) {
        case Tour::RoleAssigning: {
            auto roles = rules::Deal(r.seatCount, r.rng);
            // A chalice asks for a role: swap with a seat that holds it and
            // did not ask for its own.
            for (int i = 0; i < r.seatCount; ++i) {
                const int want = r.seats[static_cast<std::size_t>(i)].chaliceRole;
                if (want == 0 || static_cast<int>(roles[static_cast<std::size_t>(i)]) == want)
                    continue;
                for (int j = 0; j < r.seatCount; ++j) {
                    if (static_cast<int>(roles[static_cast<std::size_t>(j)]) == want &&
                        r.seats[static_cast<std::size_t>(j)].chaliceRole != want) {
                        std::swap(roles[static_cast<std::size_t>(i)],
                                  roles[static_cast<std::size_t>(j)]);
                        break;
                    }
                }
            }
            for (int i = 0; i < r.seatCount; ++i)
                st.At(i).role = roles[static_cast<std::size_t>(i)];
            st.roleAssigned = true;
            EnterTour(r, B(Tour::RoleAssigned));
            for (int i = 0; i < r.seatCount; ++i) {
                if (!rules::IsEvil(st.RoleOf(i))) continue;
                for (int j = 0; j < r.seatCount; ++j) {
                    if (!rules::IsEvil(st.RoleOf(j))) continue;
                    auto d = Msg(D::FT_GAME, D::GAME_DEMONS);
                    d.AddByte(static_cast<std::uint8_t>(j));
                    ToSeat(r, i, d);
                }
            }
            return;
        }
        case Tour::RoleAssigned:
            r.morningElection = false;
            return EnterTour(r, B(ElectionNeeded(r) ? Tour::LeaderSpeaking : Tour::Dark));
        case Tour::LeaderSpeaking:
            return EnterTour(r, B(Tour::LeaderVoting));
        case Tour::LeaderVoting:
            rules::TallyLeader(st, r.rng);
            if (st.leader < 0)
                return EnterTour(r, B(r.morningElection ? Tour::BrightSpeaking : Tour::Dark));
            return EnterTour(r, B(Tour::LeaderVoted));
        case Tour::LeaderVoted:
            // The first election comes before the first night; later ones
            // fall in the morning, before the talk.
            return EnterTour(r, B(r.morningElection ? Tour::BrightSpeaking : Tour::Dark));
        case Tour::Dark:
            return EnterTour(r, B(Tour::DarkVoting));
        case Tour::DarkVoting:
            return EnterTour(r, B(Tour::Bright));
        case Tour::Bright: {
            EnterTour(r, B(Tour::DarkResults));
            auto res = rules::ResolveNight(st);
            PlayEvents(r, res.events, now);
            r.stageEnds = now + Ms(res.delay + 1);
            r.resolving = true;
            return;
        }
        case Tour::DarkResults: {
            const auto w = rules::CheckWin(st);
            if (w != rules::Winner::None) return Finish(r, w);
            if (ElectionNeeded(r)) {
                r.morningElection = true;
                return EnterTour(r, B(Tour::LeaderSpeaking));
            }
            return EnterTour(r, B(Tour::BrightSpeaking));
        }
        case Tour::BrightSpeaking:
            return EnterTour(r, B(Tour::BrightVoting));
        case Tour::BrightVoting: {
            if (!r.resolving) {
                // The picks are counted; the Legend's victim dies first, then
                // the defenders are announced.
                auto res = rules::ResolveDefence(st, r.rng);
                PlayEvents(r, res.events, now);
                r.stageEnds = now + Ms(res.delay);
                r.resolving = true;
                return;
            }
            const auto w = rules::CheckWin(st);
            if (w != rules::Winner::None) return Finish(r, w);
            return EnterTour(r, B(st.hanging1 < 0 ? Tour::Dark : Tour::DefendStarting));
        }
        case Tour::DefendStarting:
            return EnterTour(r, B(Tour::Defend1));
        case Tour::Defend1:
            return EnterTour(r, B(st.hanging2 >= 0 ? Tour::Defend2 : Tour::DefendVoting));
        case Tour::Defend2:
            return EnterTour(r, B(Tour::DefendVoting));
        case Tour::DefendVoting: {
            EnterTour(r, B(Tour::BrightResults));
            auto res = rules::ResolveHanging(st);
            PlayEvents(r, res.events, now);
            r.stageEnds = now + Ms(res.delay + 1);
            r.resolving = true;
            return;
        }
        case Tour::BrightResults: {
            const auto w = rules::CheckWin(st);
            if (w != rules::Winner::None) return Finish(r, w);
            return EnterTour(r, B(Tour::Dark));
        }
        default:
            return EnterTour(r, B(Tour::Dark));
    }
}

void Server::Impl::Finish(Room& r, rules::Winner w) {
    auto& st = r.st;
    r.stage = RoomStage::Done;
    r.stageEnds = Now() + kFinishedRoomMs;
    st.winner = w;
    const bool ranked = r.type == D::ROOM_RANKED;
    for (int i = 0; i < r.seatCount; ++i) {
        Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (!s.used || s.bot) continue;
        playingIn.erase(s.account);
        auto acc = store.Load(s.account);
        if (!acc) continue;
        Account& a = *acc;
        const Role role = st.RoleOf(i);
        const bool won = (w == rules::Winner::Good && rules::IsGood(role)) ||
                         (w == rules::Winner::Evil && rules::IsEvil(role)) ||
                         (w == rules::Winner::Politician && role == Role::Politician);
        const int oldLevel = a.level, oldExp = a.exp, oldLevelExp = LevelExp(a.level);
        const int oldRating = a.rating;
        const int coins = won ? 50 + r.stake : std::min(r.stake, a.coins);
        const int exp = won ? 150 : 50;
        a.coins += won ? coins : -coins;
        AddExp(a, exp);
        if (ranked) a.rating = std::max(0, a.rating + (won ? 25 : -25));
        ++a.matches;
        if (won) ++a.wins;
        a.mostPlayed = static_cast<int>(role);
        // The result reports the match alone; the day's reward follows in the lobby.
        const int newLevel = a.level, newExp = a.exp;
        Transaction tx(store);
        const bool dailyNew = CreditMatch(a, r.code, coins, exp);
        store.Save(a);
        for (auto q : store.Quests(a.id)) {
            if (q.collected || q.current >= q.target) continue;
            const bool counts = q.type == 1 || (q.type == 2 && won) ||
                                (q.type == 3 && q.role == static_cast<int>(role));
            if (!counts) continue;
            ++q.current;
            store.SaveQuest(a.id, q);
        }
        tx.Commit();
        SendMatchUpdates(a, dailyNew);

        auto m = Msg(D::FT_GAME, D::GAME_DONE);
        m.AddByte(static_cast<std::uint8_t>(w));
        m.AddByte(Secs(kDoneCountdown));
        m.AddByte(static_cast<std::uint8_t>(r.seatCount));
        for (int j = 0; j < r.seatCount; ++j) m.AddByte(static_cast<std::uint8_t>(st.RoleOf(j)));
        m.AddByte(won ? 1 : 0);
        m.AddInt32(coins);
        m.AddInt32(exp);
        m.AddInt32(oldLevel);
        m.AddInt32(oldExp);
        m.AddInt32(oldLevelExp);
        m.AddInt32(newLevel);
        m.AddInt32(newExp);
        m.AddInt32(LevelExp(newLevel));
        m.AddByte(ranked ? 2 : 1);
        if (ranked) {
            m.AddInt32(oldRating);
            m.AddInt32(a.rating);
            m.AddByte(static_cast<std::uint8_t>(RankOf(a.rating)));
        }
        ToSeat(r, i, m);
    }
    ++matchesFinished;
    Log("room " + r.code + ": match over, winner " + std::to_string(static_cast<int>(w)));
}

void Server::Impl::BotPick(Room& r, int seat) {
    auto& st = r.st;
    if (!rules::CanAct(st, seat)) return;
    if (st.tour == Tour::BrightVoting && st.RoleOf(seat) == Role::Legend && !st.legendUsed &&
        r.rng.Below(5) == 0) {
        const auto kv = rules::ViewFor(st, seat, true);
        std::vector<int> targets;
        for (int s = 0; s < st.Count(); ++s) {
            if (kv.seats[static_cast<std::size_t>(s)].HasAction(0)) targets.push_back(s);
        }
        if (!targets.empty())
            rules::LegendKill(st, seat,
                              targets[r.rng.Below(static_cast<std::uint32_t>(targets.size()))]);
    }
    for (int attempt = 0; attempt < 2 && rules::CanAct(st, seat); ++attempt) {
        const auto v = rules::ViewFor(st, seat);
        std::vector<std::pair<int, int>> choices;
        for (int s = 0; s < st.Count(); ++s) {
            for (int o = 0; o < 3; ++o) {
                if (v.seats[static_cast<std::size_t>(s)].HasAction(o)) choices.emplace_back(s, o);
            }
        }
        if (choices.empty() || (v.skip && r.rng.Below(5) == 0)) {
            auto res = v.skip ? rules::Skip(st, seat) : rules::Pass(st, seat);
            if (res.accepted && v.skip && st.tour != Tour::DarkVoting) {
                auto echo = Msg(D::FT_GAME, D::GAME_SKIP);
                echo.AddByte(static_cast<std::uint8_t>(seat));
                Broadcast(r, echo);
            }
            return;
        }
        const auto [target, option] =
            choices[r.rng.Below(static_cast<std::uint32_t>(choices.size()))];
        auto res = rules::Pick(st, seat, target, option);
        if (!res.accepted) break;
        AfterPick(r, seat, res.events);
        if (res.turnOver && st.tour != Tour::DarkVoting) {
            auto echo = Msg(D::FT_GAME, D::GAME_VOTENEW);
            echo.AddByte(static_cast<std::uint8_t>(seat));
            echo.AddByte(static_cast<std::uint8_t>(target));
            Broadcast(r, echo);
        }
        // The Eros's first pick leaves the turn open for the second.
    }
    if (rules::CanAct(st, seat)) rules::Pass(st, seat);
}

void Server::Impl::PlayBots(Room& r, std::int64_t now) {
    for (int i = 0; i < r.seatCount; ++i) {
        auto& at = r.botActAt[static_cast<std::size_t>(i)];
        if (at != 0 && at <= now) {
            at = 0;
            BotPick(r, i);
        }
    }
    if (!r.resolving && TurnsDone(r)) EndTour(r);
}

void Server::Impl::TickRoom(Room& r, std::int64_t now) {
    // Timed messages first, in the order they were queued.
    if (!r.outbox.empty()) {
        std::vector<Outgoing> keep;
        for (auto& o : r.outbox) {
            if (o.at > now) {
                keep.push_back(std::move(o));
                continue;
            }
            FPacket p(std::move(o.payload));
            p.iOffset = static_cast<std::int32_t>(p.Packet.size());
            if (o.toSeat < 0) {
                Broadcast(r, p);
            } else {
                ToSeat(r, o.toSeat, p);
            }
        }
        r.outbox = std::move(keep);
    }
    switch (r.stage) {
        case RoomStage::Waiting:
            if (r.Humans() > 0 && now >= r.firstJoin + Ms(opt.botWaitSeconds)) {
                FillBots(r);
                if (r.Used() >= rules::kMinPlayers) {
                    r.stage = RoomStage::Starting;
                    r.stageEnds = now + Ms(kStartCountdown);
                    auto m = Msg(D::FT_GAME, D::GAME_STARTING);
                    m.AddByte(Secs(kStartCountdown));
                    Broadcast(r, m);
                }
            }
            return;
        case RoomStage::Starting:
            if (now >= r.stageEnds) StartMatch(r);
            return;
        case RoomStage::Running:
            PlayBots(r, now);
            // EndTour may move several steps; guard against a loop that never waits.
            for (int guard = 0; guard < 8 && r.stage == RoomStage::Running && now >= r.stageEnds;
                 ++guard) {
                EndTour(r);
            }
            return;
        case RoomStage::Done:
            return;
    }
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
