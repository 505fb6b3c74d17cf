#include "rules/Tally.h"

#include <array>
#include <new>

namespace rules {

namespace {

// One count per seat and a last one that takes the picks that do not count,
// so that counting needs no branch on who voted for what.
using Counts = std::array<int, kMaxSeats + 1>;
constexpr int kUncounted = kMaxSeats;

// `yes` when `when` holds, else `no`, in arithmetic. Votes are random to the
// processor, and the compiler turns a plain condition on them back into a
// branch, which would be mispredicted about as often as it is taken.
int Choose(bool when, int yes, int no) {
    return no ^ ((yes ^ no) & -static_cast<int>(when));
}

// At most ten seats: the table's seats beyond them are never counted.
int Seated(const MatchState& st) {
    return st.Count() < kMaxSeats ? st.Count() : kMaxSeats;
}

void ClearPicks(MatchState& st) {
    for (Player& p : st.players) p.vote = kVoteNone;
}

// A member of the group drawn at random; the group is not empty. The
// groups are seat sets, so the draw is the k-th seat in seat order.
int Draw(SeatSet group, Random& rng) {
    const auto k = rng.Below(static_cast<uint32_t>(SeatCount(group)));
    return NthSeat(group, k);
}

SeatSet Without(SeatSet group, int seat) {
    return seat >= 0 && seat < kMaxSeats ? static_cast<SeatSet>(group & ~(1u << seat)) : group;
}

// Living seats on exactly `votes` votes. Only living seats can defend: a group
// of seats on no votes would otherwise take in the dead. Who lives and who got
// how many votes are random, so every seat is tested without a branch.
SeatSet Group(const MatchState& st, const Counts& counts, int votes) {
    unsigned g = 0;
    const int n = Seated(st);
    for (int s = 0; s < n; ++s)
        g |= (unsigned{st.players[static_cast<size_t>(s)].alive} &
              unsigned{counts[static_cast<size_t>(s)] == votes})
             << s;
    return static_cast<SeatSet>(g);
}

}  // namespace

EventList ShowPicks(const MatchState& st) {
    EventList out;
    AppendPicks(st, out);
    return out;
}

void AppendPicks(const MatchState& st, EventList& out) {
    const int n = st.Count();
    if (n > kMaxSeats || out.size() + static_cast<size_t>(n) > out.capacity()) {
        // Never reached by the rules (at most ten marks, into a step's events
        // that hold a few): the plain walk, which drops what does not fit.
        for (int a = 0; a < n; ++a) {
            const Player& p = st.players[static_cast<size_t>(a)];
            if (!p.alive || (p.vote >= n && p.vote != kVoteSkip)) continue;
            Event& e = out.emplace_back();
            e.by = a;
            e.kind = p.vote < n ? EventKind::ShowVote : EventKind::ShowSkipVote;
            e.seat = p.vote < n ? p.vote : -1;
        }
        return;
    }
    // Every voter's mark is written in the next free slot and kept only when
    // it counts: who lives and who skipped are random to the processor, and a
    // branch on them per voter would be mispredicted.
    Event* at = out.end();
    for (int a = 0; a < n; ++a) {
        const Player& p = st.players[static_cast<size_t>(a)];
        // Spelt out in arithmetic, which the compiler would otherwise turn
        // back into branches: a pick of a seat shows on it, a skip on nobody.
        const int vote = p.vote;
        const int seat = vote < n ? 1 : 0;
        Event& e = *::new (static_cast<void*>(at)) Event{};
        e.by = a;
        e.kind = static_cast<EventKind>(static_cast<int>(EventKind::ShowSkipVote) - seat);
        e.seat = (vote & -seat) | (seat - 1);
        at += int{p.alive} & (seat | int{vote == kVoteSkip});
    }
    out.adopt_built(static_cast<size_t>(at - out.begin()));
}

int TallyLeader(MatchState& st, Random& rng) {
    st.leader = -1;
    Counts counts{};
    int top = 0;
    const int n = Seated(st);
    for (int a = 0; a < n; ++a) {
        // A living voter's pick of a seat of the table counts.
        const Player& p = st.players[static_cast<size_t>(a)];
        const unsigned v = p.vote;
        const bool counted = p.alive & (v < static_cast<unsigned>(st.Count()));
        const int c =
            ++counts[static_cast<size_t>(Choose(counted, static_cast<int>(v), kUncounted))];
        top = Choose(counted & (c > top), c, top);
    }
    const SeatSet candidates = Group(st, counts, top);
    if (candidates != 0) st.leader = Draw(candidates, rng);
    ClearPicks(st);
    return st.leader;
}

Defence Defenders(MatchState& st, Random& rng) {
    st.hanging1 = st.hanging2 = -1;
    Counts counts{};
    int top = 0;
    int runnerUp = 0;
    const int n = Seated(st);
    const SeatSet alive = st.AliveSeats();
    for (int a = 0; a < n; ++a) {
        // A living voter's pick of a living seat counts; the rest go to the
        // uncounted slot. The votes are random, so no branch is taken on them.
        const Player& p = st.players[static_cast<size_t>(a)];
        const unsigned v = p.vote;
        const bool counted =
            p.alive & (v < static_cast<unsigned>(n)) & ((alive >> (v & 15u) & 1u) != 0);
        const int c =
            ++counts[static_cast<size_t>(Choose(counted, static_cast<int>(v), kUncounted))];
        const bool rise = counted & (c > top);
        runnerUp = Choose(rise, top, runnerUp);
        top = Choose(rise, c, top);
    }
    SeatSet group = Group(st, counts, top);

    if (SeatCount(alive) <= 4) {
        if (group != 0) st.hanging1 = Draw(group, rng);
    } else {
        if (st.leaderVoted >= 0 && st.leaderVoted < st.Count()) {
            st.hanging1 = st.leaderVoted;
            st.leaderVoted = -1;
            group = Without(group, st.hanging1);
        } else if (group != 0) {
            st.hanging1 = Draw(group, rng);
            group = Without(group, st.hanging1);
        }
        if (group == 0) group = Group(st, counts, runnerUp);
        group = Without(group, st.hanging1);
        if (group != 0) st.hanging2 = Draw(group, rng);
    }
    ClearPicks(st);
    return {st.hanging1, st.hanging2};
}

int TallyHang(MatchState& st) {
    st.hanging = -1;
    Counts counts{};
    int skips = 0;
    const int n = st.Count();
    for (int a = 0; a < n; ++a) {
        const Player& p = st.players[static_cast<size_t>(a)];
        const unsigned v = p.vote;
        const bool counted = p.alive & (v < static_cast<unsigned>(n));
        ++counts[static_cast<size_t>(Choose(counted, static_cast<int>(v), kUncounted))];
        skips += int{p.alive} & int{v == kVoteSkip};
    }
    const int h1 = st.hanging1;
    const int h2 = st.hanging2;
    const auto votes = [&](int s) { return st.Valid(s) ? counts[static_cast<size_t>(s)] : 0; };
    if (st.Valid(h1) && st.Valid(h2)) {
        const int v1 = votes(h1);
        const int v2 = votes(h2);
        if (v1 > v2 && v1 > skips)
            st.hanging = h1;
        else if (v2 > v1 && v2 > skips)
            st.hanging = h2;
    } else if (st.Valid(h1)) {
        if (votes(h1) > skips) st.hanging = h1;
    }
    st.hanging1 = st.hanging2 = -1;
    ClearPicks(st);
    return st.hanging;
}

}  // namespace rules
