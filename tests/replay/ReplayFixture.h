/*
 * Plays a match from a seed and keeps what it produced. Play starts the match and calls Advance
 * until the Ended step, and on a Turn step it hands the seat to Turn, which makes the presses.
 * Play owns the match, the recorder and the random source for the choices, and lends all three to
 * Turn by reference. The Tie and Same overloads then compare two steps or two states field by
 * field, so a test can hold a second run against this one.
 */
#pragma once

// A match played by random presses through a recorder, with every step and
// state the original produced, so a re-run can be held against it.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "replay/Record.h"
#include "rules/Match.h"

namespace replay::test {

// steps[i] and states[i] belong together: Play pushes both in the same pass of its loop.
struct Played {
    Record record;
    std::vector<rules::Step> steps;
    std::vector<rules::MatchState> states;  // right after each step
    rules::MatchState end;
};

// Pairs of target seat and option 0 to 2, by seat and then by option. The fixed order matters,
// because Turn picks by a random index and the same seed must choose the same pair.
inline std::vector<std::pair<int, int>> Offered(const rules::View& v) {
    std::vector<std::pair<int, int>> out;
    for (int s = 0; s < static_cast<int>(v.seats.size()); ++s)
        for (int o = 0; o < 3; ++o)
            if (v.seats[static_cast<size_t>(s)].HasAction(o)) out.push_back({s, o});
    return out;
}

// One turn as a player could press it: now and then a refused tap first
// (which must leave no trace), the Legend's kill, both of the Eros's picks,
// a skip, or a pass for a player who left.
inline void Turn(rules::Match& m, Recorder& rc, rules::Random& rng, int seat) {
    if (m.State().tour == rules::Tour::RoleAssigning) {
        if (m.ConfirmRole(seat).accepted) rc.Press(PressKind::ConfirmRole, seat);
        return;
    }
    // The draw comes first, so the tap is tried in about a third of the turns.
    if (rng.Below(3) == 0 && !m.Pick(seat, seat, 0).accepted) {
        // refused: nothing recorded
    }
    if (rng.Below(20) == 0) {
        if (m.Pass(seat).accepted) rc.Press(PressKind::Pass, seat);
        return;
    }
    rules::View view = m.ViewFor(seat);
    // The kill does not end the turn. What is offered may differ after it, so the view is read
    // again before the picks below.
    if (view.killButton && rng.Below(3) == 0) {
        auto victims = Offered(m.ViewFor(seat, true));
        if (!victims.empty()) {
            const int t = victims[rng.Below(static_cast<uint32_t>(victims.size()))].first;
            if (m.LegendKill(seat, t).accepted) rc.Press(PressKind::LegendKill, seat, t);
        }
        view = m.ViewFor(seat);
    }
    for (int presses = 0; presses < 2; ++presses) {
        auto offered = Offered(view);
        // A skip counts as one more choice after the offers: with 4 offers and a skip the draw is
        // 0 to 4, and 4 means Skip.
        const auto choices = static_cast<uint32_t>(offered.size() + (view.skip ? 1 : 0));
        if (choices == 0) break;
        const uint32_t i = rng.Below(choices);
        rules::PickResult r;
        if (i < offered.size()) {
            r = m.Pick(seat, offered[i].first, offered[i].second);
            if (r.accepted) rc.Press(PressKind::Pick, seat, offered[i].first, offered[i].second);
        } else {
            r = m.Skip(seat);
            if (r.accepted) rc.Press(PressKind::Skip, seat);
        }
        if (!r.accepted || r.turnOver) return;
        view = m.ViewFor(seat);
    }
    // Reached when nothing was offered or two presses left the turn open.
    if (m.CanAct(seat) && m.Pass(seat).accepted) rc.Press(PressKind::Pass, seat);
}

inline Played Play(int players, uint64_t seed, uint64_t stream = 3) {
    Played out;
    rules::Match m(rules::Random(seed, stream));
    std::vector<std::string> nicks;
    for (int i = 0; i < players; ++i) {
        nicks.push_back("P" + std::to_string(i));
        m.AddPlayer(nicks.back());
    }
    Recorder rc;
    rc.Begin(seed, stream, nicks, 1700000000);
    // A generator of its own for the choices, seeded 38 for seed 1, so that choosing takes no
    // draws from the match's generator.
    rules::Random rng(seed * 31 + 7);
    rules::Step s = *m.Start();
    for (int i = 0; i < 100000; ++i) {
        // Stored before Turn presses anything, so states[i] is the match as the step left it.
        out.steps.push_back(s);
        out.states.push_back(m.State());
        if (s.kind == rules::StepKind::Ended) break;
        if (s.kind == rules::StepKind::Turn) Turn(m, rc, rng, s.seat);
        s = m.Advance();
        rc.Advanced();
    }
    out.end = m.State();
    out.record = rc.Finish(out.steps.back().winner);
    return out;
}

inline auto Tie(const rules::Message& m) {
    return std::tie(m.key, m.arg0, m.arg1, m.countdown);
}
inline auto Tie(const rules::Event& e) {
    return std::tuple_cat(
        std::tie(e.kind, e.at, e.seat, e.other, e.by, e.role, e.reason, e.announce, e.duration),
        Tie(e.message));
}
// The event counts are compared before the loop, which keeps b.events[i] in range.
inline bool Same(const rules::Step& a, const rules::Step& b) {
    if (std::tie(a.kind, a.tour, a.seat, a.seconds, a.winner) !=
            std::tie(b.kind, b.tour, b.seat, b.seconds, b.winner) ||
        Tie(a.message) != Tie(b.message) || a.events.size() != b.events.size())
        return false;
    for (size_t i = 0; i < a.events.size(); ++i)
        if (Tie(a.events[i]) != Tie(b.events[i])) return false;
    return true;
}
inline auto Tie(const rules::Player& p) {
    return std::tie(p.name, p.role, p.alive, p.voted, p.vote, p.followed, p.stalked, p.stalkedRole);
}
inline bool Same(const rules::MatchState& a, const rules::MatchState& b) {
    if (a.players.size() != b.players.size()) return false;
    for (size_t i = 0; i < a.players.size(); ++i)
        if (Tie(a.players[i]) != Tie(b.players[i])) return false;
    // A field is compared only if it is named in one of these two lists, so a new field of
    // MatchState has to be added here to be checked.
    auto flags = [](const rules::MatchState& s) {
        return std::tie(s.tour, s.started, s.night, s.leaderChooseTour, s.roleAssigned, s.winner,
                        s.acting, s.leader, s.leaderVoted, s.ghost, s.healer, s.hand,
                        s.handFollowed, s.stalker, s.sorcerer, s.erosUsed, s.stalkerUsed,
                        s.sorcererUsed, s.legendUsed);
    };
    auto seats = [](const rules::MatchState& s) {
        return std::tie(s.lover1, s.lover2, s.lover, s.erosFirst, s.legend, s.hanging1, s.hanging2,
                        s.hanging);
    };
    return flags(a) == flags(b) && seats(a) == seats(b);
}

}  // namespace replay::test
