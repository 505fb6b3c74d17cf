// What the seats of a running room ask for: votes and skips, the Legend's
// kill, chalices, emotes, gifts, a moderator's kick, and reports.
#include "devserver/ServerImpl.h"
#include "net/Define.h"
#include "rules/Picks.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using rules::Role;
using rules::Tour;

namespace {

bool IsNightTurn(Tour t) {
    return t == Tour::DarkVoting;
}

}  // namespace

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

}  // namespace devserver
