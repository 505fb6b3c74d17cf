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
namespace game = protocol::game;
using rules::Role;
using rules::Tour;

namespace {

// A choice made in DarkVoting is echoed to the chooser's seat alone; a broadcast would show the
// whole table who picked whom.
bool IsNightTurn(Tour t) {
    return t == Tour::DarkVoting;
}

}  // namespace

const Table& Server::Impl::GameTable() {
    static const Table t = [] {
        Table t = NewTable("FT_GAME");
        OnRoom<game::VoteRequest>(t);
        OnRoom<game::SkipRequest>(t);
        OnRoom<game::LegendKillRequest>(t);
        OnRoom<game::ChaliceRequest>(t);
        OnRoom<game::EmoteRequest>(t);
        OnRoom<game::GiftRequest>(t);
        OnRoom<game::KickRequest>(t);
        return t;
    }();
    return t;
}

// Registered with OnConn, not OnRoom, so the handler gets no Room and looks it up itself; a report
// sent from outside a room still gets an answer.
const Table& Server::Impl::ReportTable() {
    static const Table t = [] {
        Table t = NewTable("FT_REPORT");
        OnConn<protocol::report::Report>(t);
        return t;
    }();
    return t;
}

// Turns one vote message into the presses the rules expect, where the meaning of option depends on
// the role and its state. The caller has already checked target, so only option is checked here.
rules::PickResult Server::Impl::PickOfVote(Room& r, int seat, int target, int option) {
    using replay::PressKind;
    const rules::MatchState& st = r.St();
    if (st.tour == Tour::DarkVoting && st.RoleOf(seat) == Role::Eros && !st.erosUsed) {
        // The Eros names both lovers at once: the option is the first. Both
        // presses are tried on a copy first, so that a refused second one
        // leaves neither the table nor the record half changed.
        if (!st.Valid(option)) Refuse("option", "first lover out of range");
        // With option 3 and target 7 the copy takes 3, then 7; only if both are accepted is the
        // same pair pressed on the real match, in the same order.
        rules::Match trial = r.match;
        if (!trial.Pick(seat, option, 0).accepted || !trial.Pick(seat, target, 0).accepted)
            return {};
        Press(r, PressKind::Pick, seat, option, 0);
        return Press(r, PressKind::Pick, seat, target, 0);
    }
    // Once the Hand holds the kill this branch is passed over and the vote becomes a plain pick.
    if (st.tour == Tour::DarkVoting && st.RoleOf(seat) == Role::Hand && !st.HandHoldsKill()) {
        if (option != 1 && option != 2) Refuse("option", "the Hand picks captive or follow");
        return Press(r, PressKind::Pick, seat, target, option);
    }
    // Other votes carry no option: whatever the client sent there is replaced by 0.
    return Press(r, PressKind::Pick, seat, target, 0);
}

void Server::Impl::On(Conn& c, Room& r, const game::VoteRequest& m) {
    const int seat = c.seat;
    const int target = m.target;
    // A vote that comes too late or from a seat that can't act is dropped without an answer. The
    // checks stand before PickOfVote because that call may already change the match.
    if (r.stage != RoomStage::Running || r.resolving || !r.match.CanAct(seat) ||
        !r.St().Valid(target))
        return;
    const auto res = PickOfVote(r, seat, target, m.option);
    if (!res.accepted) {
        Log("vote of seat " + std::to_string(seat) + " on " + std::to_string(target) +
            " not allowed now");
        return;
    }
    AfterPick(r, seat, res.events);
    auto echo = protocol::Encode(
        game::VoteNew{.voter = static_cast<std::uint8_t>(seat), .target = m.target});
    if (IsNightTurn(r.St().tour)) {
        ToSeat(r, seat, echo);
    } else {
        Broadcast(r, echo);
    }
    // The tour ends early only when the pick has not set the room resolving, no turn is
    // outstanding and the quiet time is over. Before quietUntil the last vote leaves the tour
    // running.
    if (!r.resolving && TurnsDone(r) && Now() >= r.quietUntil) EndTour(r);
}

void Server::Impl::On(Conn& c, Room& r, const game::SkipRequest&) {
    const int seat = c.seat;
    const rules::MatchState& st = r.St();
    if (r.stage != RoomStage::Running) return;
    // Tested before resolving and before Press, because a defender's skip is not a press in the
    // match: it closes the tour at once. In Defend1 only hanging1 has this right, in Defend2 only
    // hanging2; a skip from another seat goes on to Press below.
    if ((r.tour == Tour::Defend1 && seat == st.hanging1) ||
        (r.tour == Tour::Defend2 && seat == st.hanging2)) {
        EndTour(r);  // the defender ends the defence
        return;
    }
    if (r.resolving || !Press(r, replay::PressKind::Skip, seat).accepted) return;
    auto echo = protocol::Encode(game::Skip{.voter = static_cast<std::uint8_t>(seat)});
    if (IsNightTurn(st.tour)) {
        ToSeat(r, seat, echo);
    } else {
        Broadcast(r, echo);
    }
    if (!r.resolving && TurnsDone(r) && Now() >= r.quietUntil) EndTour(r);
}

// The rules decide in Press whether this seat may kill; a refusal is only logged and the client is
// told nothing.
void Server::Impl::On(Conn& c, Room& r, const game::LegendKillRequest& m) {
    if (r.stage != RoomStage::Running || r.resolving || !r.St().Valid(m.target)) return;
    if (!Press(r, replay::PressKind::LegendKill, c.seat, m.target).accepted)
        Log("legend kill of seat " + std::to_string(c.seat) + " not allowed");
}

void Server::Impl::On(Conn& c, Room& r, const game::ChaliceRequest& m) {
    const int role = m.chalice;
    if (!D::IsRole(role)) Refuse("chalice", "not a role");
    Seat& s = r.seats[static_cast<std::size_t>(c.seat)];
    // chaliceRole 0 means no chalice used yet, so a seat can spend one at most, and only while
    // roles are being assigned.
    if (r.stage != RoomStage::Running || r.tour != Tour::RoleAssigning || s.chaliceRole != 0)
        return;
    auto a = store.Load(s.account);
    if (!a || a->chalices <= 0) return;
    --a->chalices;
    // The charge is stored before the seat gets its role, so a failed write grants nothing and
    // leaves chaliceRole at 0.
    if (!Stored(*a, "spent chalice")) return;
    s.chaliceRole = role;
}

void Server::Impl::On(Conn& c, Room& r, const game::EmoteRequest& m) {
    const auto& packs = catalogue.Content().emotePacks;
    // The pack must be checked first, as the next line indexes with it. Emotes count from 0: a
    // pack of 6 takes 0 to 5.
    if (m.pack >= packs.size()) Refuse("pack", "no such emote pack");
    if (m.emote >= packs[m.pack].emotes) Refuse("emote", "no such emote");
    // The pack's position in the list is also its game id among the 'E' items. A pack the account
    // doesn't own is ignored quietly, unlike a number out of range.
    const CatalogueItem* it = catalogue.ByGameId('E', m.pack);
    if (!it || !store.Owns(c.account, it->id)) return;
    Broadcast(r, protocol::Encode(game::Emote{
                     .seat = static_cast<std::uint8_t>(c.seat), .pack = m.pack, .emote = m.emote}));
}

void Server::Impl::On(Conn& c, Room& r, const game::GiftRequest& m) {
    const auto& prices = catalogue.Content().giftPrices;
    if (m.gift >= prices.size()) Refuse("gift", "no such gift");
    if (!r.seats[m.target].used) return;
    auto a = store.Load(c.account);
    const int price = prices[m.gift];
    if (!a || a->coins < price) return;
    a->coins -= price;
    // With 100 coins and a price of 30, a->coins is 70 by now; if the write fails the client is
    // sent 70 + 30, its balance before the gift.
    if (!Stored(*a, "gift")) return Send(c, game::Coin{.coins = a->coins + price});
    // The seat carries its own copy of the balance, which has to follow the stored one.
    r.seats[static_cast<std::size_t>(c.seat)].profile.coins = a->coins;
    Broadcast(
        r, protocol::Encode(game::Gift{
               .sender = static_cast<std::uint8_t>(c.seat), .target = m.target, .gift = m.gift}));
    Send(c, game::Coin{.coins = a->coins});
}

// A moderator removes the player of that nick and number from the room for good.
void Server::Impl::On(Conn& c, Room& r, const game::KickRequest& m) {
    const std::string& nick = Limit(m.nick, "nick", 64);
    const int seat = c.seat;
    auto me = store.Load(c.account);
    // The right is read from the stored account on each request, so the client's word is not
    // relied on.
    if (!me || !IsModerator(*me)) {
        Log("kick refused: seat " + std::to_string(seat) + " is no moderator");
        return;
    }
    for (int i = 0; i < 10; ++i) {
        Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (!s.used || s.bot || i == seat) continue;
        // Nick and number must both match, since the number is what tells players of the same nick
        // apart.
        if (s.profile.nick != nick || s.profile.nickQueue != m.number) continue;
        Log("room " + r.code + ": seat " + std::to_string(seat) + " removed seat " +
            std::to_string(i));
        r.kicked.insert(s.account);
        s.gone = true;
        // Without this entry the next sign-in finds no running match and sends no offer to
        // continue.
        playingIn.erase(s.account);
        if (Conn* k = Find(s.connId)) {
            Send(*k, protocol::notice::Custom{
                         .text = "You were removed from the match by a moderator."});
            k->closing = true;
        }
    }
}

// The seat byte, then six cause flags.
void Server::Impl::On(Conn& c, const protocol::report::Report& m) {
    const int flags = m.Flags();
    Room* r = RoomOf(c);
    const Seat* s = r ? &r->seats[m.seat] : nullptr;
    // Having no room, an empty seat, a bot, oneself or no cause flag all get the same failure
    // answer. s is null without a room, so that test comes first.
    if (!s || !s->used || s->bot || m.seat == c.seat || flags == 0) {
        Send(c, protocol::notice::ReportFail{});
        return;
    }
    Transaction tx(store);
    // Success is told only after the commit; a failure at any of the three steps is logged and
    // answered as a failed report.
    if (!tx.Begun() || !store.AddReport(c.account, s->account, flags) || !tx.Commit()) {
        LogLimited("storage", "report by " + c.account + " not stored: " + store.Error());
        Send(c, protocol::notice::ReportFail{});
        return;
    }
    Send(c, protocol::notice::ReportSuccess{});
}

}  // namespace devserver
