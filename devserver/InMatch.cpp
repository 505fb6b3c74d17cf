// What the seats of a running room ask for: votes and skips, the Legend's
// kill, chalices, emotes, gifts, a moderator's kick, and reports.
#include "devserver/ServerImpl.h"
#include "net/Define.h"
#include "protocol/Game.h"
#include "protocol/Notice.h"
#include "protocol/Report.h"
#include "rules/Picks.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using protocol::Reader;
namespace game = protocol::game;
using rules::Role;
using rules::Tour;

namespace {

bool IsNightTurn(Tour t) {
    return t == Tour::DarkVoting;
}

}  // namespace

void Server::Impl::OnGame(Conn& c, FPacket& p) {
    Reader in(p);
    const std::uint8_t sub = in.Byte("sub-code");
    Room* rp = RoomOf(c);
    if (!rp) return;
    Room& r = *rp;
    const int seat = c.seat;
    rules::MatchState& st = r.st;
    const bool running = r.stage == RoomStage::Running;
    switch (sub) {
        case D::GAME_VOTE: {  // byte target seat, byte option
            const auto m = ReadMessage<game::VoteRequest>(in);
            const int target = m.target;
            const int option = m.option;
            if (!running || !rules::CanAct(st, seat) || !st.Valid(target)) return;
            rules::PickResult res;
            if (st.tour == Tour::DarkVoting && st.RoleOf(seat) == Role::Eros && !st.erosUsed) {
                // The Eros names both lovers at once: the option is the first.
                if (!st.Valid(option))
                    Refuse<game::VoteRequest>("option", "first lover out of range");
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
                    Refuse<game::VoteRequest>("option", "the Hand picks captive or follow");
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
            auto echo =
                protocol::Encode(game::VoteNew{.voter = static_cast<std::uint8_t>(seat),
                                               .target = static_cast<std::uint8_t>(target)});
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
            auto echo = protocol::Encode(game::Skip{.voter = static_cast<std::uint8_t>(seat)});
            if (IsNightTurn(st.tour)) {
                ToSeat(r, seat, echo);
            } else {
                Broadcast(r, echo);
            }
            if (!r.resolving && TurnsDone(r)) EndTour(r);
            return;
        }
        case D::GAME_LEGENDKILL: {  // byte target seat
            const int target = ReadMessage<game::LegendKillRequest>(in).target;
            if (!running) return;
            auto res = rules::LegendKill(st, seat, target);
            if (!res.accepted) Log("legend kill of seat " + std::to_string(seat) + " not allowed");
            return;
        }
        case D::GAME_CHALICE: {  // byte: the role wished for
            const int role = ReadMessage<game::ChaliceRequest>(in).chalice;
            if (!D::IsRole(role)) Refuse<game::ChaliceRequest>("chalice", "not a role");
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
            const auto m = ReadMessage<game::EmoteRequest>(in);
            const int pack = m.pack;
            const int emote = m.emote;
            const auto& packs = catalogue.Content().emotePacks;
            if (pack >= static_cast<int>(packs.size()))
                Refuse<game::EmoteRequest>("pack", "no such emote pack");
            if (emote >= packs[static_cast<std::size_t>(pack)].emotes)
                Refuse<game::EmoteRequest>("emote", "no such emote");
            const CatalogueItem* it = catalogue.ByGameId('E', pack);
            if (!it || !store.Owns(c.account, it->id)) return;
            auto e = protocol::Encode(game::Emote{
                .seat = static_cast<std::uint8_t>(seat), .pack = m.pack, .emote = m.emote});
            Broadcast(r, e);
            return;
        }
        case D::GAME_GIFT: {  // byte target seat, byte gift
            const auto m = ReadMessage<game::GiftRequest>(in);
            const int target = m.target;
            const int gift = m.gift;
            const auto& prices = catalogue.Content().giftPrices;
            if (gift >= static_cast<int>(prices.size()))
                Refuse<game::GiftRequest>("gift", "no such gift");
            if (!r.seats[static_cast<std::size_t>(target)].used) return;
            auto a = store.Load(c.account);
            const int price = prices[static_cast<std::size_t>(gift)];
            if (!a || a->coins < price) return;
            a->coins -= price;
            Transaction tx(store);
            store.Save(*a);
            tx.Commit();
            r.seats[static_cast<std::size_t>(seat)].profile.coins = a->coins;
            auto g = protocol::Encode(game::Gift{
                .sender = static_cast<std::uint8_t>(seat), .target = m.target, .gift = m.gift});
            Broadcast(r, g);
            auto coin = protocol::Encode(game::Coin{.coins = a->coins});
            Send(c, coin);
            return;
        }
        case D::GAME_KICK: {  // byte-prefixed nick, Int32 number
            const auto m = ReadMessage<game::KickRequest>(in);
            if (m.nick.size() > 64 * 2) Refuse<game::KickRequest>("nick", "text too long");
            const std::string& nick = m.nick;
            const int number = m.number;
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
                    auto n = protocol::Encode(protocol::notice::Custom{
                        .text = "You were removed from the match by a moderator."});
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
    Reader in(p);
    const auto report = ReadMessage<protocol::report::Report>(in);
    const int seat = report.seat;
    const int flags = report.Flags();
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
