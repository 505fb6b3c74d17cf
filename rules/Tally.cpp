#include "rules/Tally.h"

#include <array>

namespace rules {

namespace {

// One count per seat and a last one that takes the picks that do not count,
// so that counting needs no branch on who voted for what.
using Counts = std::array<int, kMaxSeats + 1>;
constexpr size_t kUncounted = kMaxSeats;
using Seats = FixedVector<int, kMaxSeats>;

// The pick of a living voter when it names a seat of the table, else -1.
int CountedPick(const MatchState& st, int voter) {
    const Player& p = st.At(voter);
    if (!p.alive || p.vote >= st.Count()) return -1;
    return p.vote;
}

void ClearPicks(MatchState& st) {
    for (Player& p : st.players) p.vote = kVoteNone;
}

int Draw(Seats& group, Random& rng, bool remove) {
    const auto i = rng.Below(static_cast<uint32_t>(group.size()));
    const int seat = group[i];
    if (remove) group.erase(group.begin() + static_cast<std::ptrdiff_t>(i));
    return seat;
}

// Living seats on exactly `votes` votes, in seat order. Only living seats can
// defend: a group of seats on no votes would otherwise take in the dead.
Seats Group(const MatchState& st, const Counts& counts, int votes) {
    Seats g;
    const int n = st.Count();
    for (int s = 0; s < n; ++s)
        if (st.players[static_cast<size_t>(s)].alive && counts[static_cast<size_t>(s)] == votes)
            g.push_back(s);
    return g;
}

}  // namespace

EventList ShowPicks(const MatchState& st) {
    EventList out;
    AppendPicks(st, out);
    return out;
}

void AppendPicks(const MatchState& st, EventList& out) {
    const int n = st.Count();
    for (int a = 0; a < n; ++a) {
        const Player& p = st.players[static_cast<size_t>(a)];
        if (!p.alive || (p.vote >= n && p.vote != kVoteSkip)) continue;
        Event& e = out.emplace_back();
        e.by = a;
        if (p.vote < n) {
            e.kind = EventKind::ShowVote;
            e.seat = p.vote;
        } else {
            e.kind = EventKind::ShowSkipVote;
        }
    }
}

int TallyLeader(MatchState& st, Random& rng) {
    st.leader = -1;
    Counts counts{};
    int top = 0;
    for (int a = 0; a < st.Count(); ++a) {
        const int t = CountedPick(st, a);
        if (t < 0) continue;
        int& c = counts[static_cast<size_t>(t)];
        ++c;
        if (c > top) top = c;
    }
    Seats candidates = Group(st, counts, top);
    if (!candidates.empty()) st.leader = Draw(candidates, rng, false);
    ClearPicks(st);
    return st.leader;
}

Defence Defenders(MatchState& st, Random& rng) {
    st.hanging1 = st.hanging2 = -1;
    Counts counts{};
    int top = 0;
    int runnerUp = 0;
    const int n = st.Count();
    const SeatSet alive = st.AliveSeats();
    for (int a = 0; a < n; ++a) {
        // A living voter's pick of a living seat counts; the rest go to the
        // uncounted slot. The votes are random, so no branch is taken on them.
        const Player& p = st.players[static_cast<size_t>(a)];
        const unsigned v = p.vote;
        const bool counted = p.alive && v < static_cast<unsigned>(n) && (alive >> (v & 15u) & 1u);
        const int c = ++counts[counted ? v : kUncounted];
        const bool rise = counted && c > top;
        runnerUp = rise ? top : runnerUp;
        top = rise ? c : top;
    }
    Seats group = Group(st, counts, top);

    if (SeatCount(alive) <= 4) {
        if (!group.empty()) st.hanging1 = Draw(group, rng, false);
    } else {
        if (st.leaderVoted >= 0 && st.leaderVoted < st.Count()) {
            st.hanging1 = st.leaderVoted;
            st.leaderVoted = -1;
            erase(group, st.hanging1);
        } else if (!group.empty()) {
            st.hanging1 = Draw(group, rng, true);
        }
        if (group.empty()) group = Group(st, counts, runnerUp);
        erase(group, st.hanging1);
        if (!group.empty()) st.hanging2 = Draw(group, rng, false);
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
        ++counts[p.alive && v < static_cast<unsigned>(n) ? v : kUncounted];
        skips += p.alive && v == kVoteSkip ? 1 : 0;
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
