#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "rules/Defs.h"

namespace rules {

// One seat of the table. The seat number is the index in MatchState::players.
struct Player {
    std::string name;
    Role role = Role::None;
    bool alive = true;
    bool voted = false;        // has had its turn in the current pass of turns
    uint8_t vote = kVoteNone;  // its pick in the current pass: a seat, kVoteSkip or kVoteNone
    bool followed = false;     // the Hand has learned this seat's role
    bool stalked = false;      // the Stalker has seen this seat's camp
    bool stalkedRole = false;  // the Stalker has learned this seat's role
};

// Sets of seats, one bit per seat: the views and the turn order ask their
// questions of these rather than walking the table once per question.
using SeatSet = uint16_t;

namespace detail {

constexpr int CountBits(unsigned v) {
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0f0fu;
    return static_cast<int>((v + (v >> 8)) & 0x1fu);
}
inline constexpr auto kPop8 = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < t.size(); ++v) t[v] = static_cast<uint8_t>(CountBits(v));
    return t;
}();

}  // namespace detail

// The number of seats in a set. No popcount instruction is assumed, and the
// count of a bot's offer lies on the path to its random draw: two lookups
// side by side rather than a dozen dependent steps.
constexpr int SeatCount(SeatSet set) {
    if (std::is_constant_evaluated()) return detail::CountBits(set);
    return detail::kPop8[set & 0xffu] + detail::kPop8[set >> 8];
}

namespace detail {

// Seat counts and seat positions within five seats of a set.
inline constexpr auto kPop5 = [] {
    std::array<uint8_t, 32> t{};
    for (unsigned v = 0; v < 32; ++v)
        t[v] = static_cast<uint8_t>(SeatCount(static_cast<SeatSet>(v)));
    return t;
}();
inline constexpr auto kSel5 = [] {
    std::array<std::array<uint8_t, 8>, 32> t{};
    for (unsigned v = 0; v < 32; ++v)
        for (unsigned b = 0, n = 0; b < 5; ++b)
            if (v >> b & 1u) t[v][n++] = static_cast<uint8_t>(b);
    return t;
}();

}  // namespace detail

// The k-th seat (from 0) of a set of the ten seats, k below SeatCount(set).
// The low five seats or the high five, chosen in arithmetic: k is usually a
// random draw, and a loop of k steps, or a branch on which half holds the
// seat, would be mispredicted.
inline int NthSeat(SeatSet set, unsigned k) {
    const unsigned low = set & 31u;
    const unsigned high = set >> 5 & 31u;
    const unsigned inLow = detail::kPop5[low];
    const unsigned up = 0u - unsigned{k >= inLow};  // all ones when the seat is a high one
    const unsigned half = (low & ~up) | (high & up);
    const unsigned kk = k - (inLow & up);
    return static_cast<int>((5u & up) + detail::kSel5[half][kk & 7u]);
}

// The whole state of one match. Plain data: the functions of rules/ read and
// write it, and a test may build any position by hand. Seat fields hold a seat
// number or -1 for none.
struct MatchState {
    std::vector<Player> players;

    Tour tour = Tour::None;
    bool started = false;
    bool night = false;
    bool leaderChooseTour = false;
    bool roleAssigned = false;  // every player has seen their role
    Winner winner = Winner::None;

    int acting = 0;  // the seat whose turn it is
    int leader = -1;
    int leaderVoted = -1;  // the leader's pick in the current pass of turns

    // Tonight's picks, cleared by the night resolution.
    int ghost = -1;  // the kill target (written by whoever holds the kill tonight)
    int healer = -1;
    int hand = -1;  // the Hand's captive
    int handFollowed = -1;
    int stalker = -1;
    int sorcerer = -1;  // the revival target

    // One-time powers.
    bool erosUsed = false;
    bool stalkerUsed = false;
    bool sorcererUsed = false;
    bool legendUsed = false;

    int lover1 = -1;
    int lover2 = -1;
    int lover = -1;      // the lover who has just died; the partner follows
    int erosFirst = -1;  // the Eros's first pick, waiting for the second

    int legend = -1;    // the Legend's victim of this day
    int hanging1 = -1;  // first and second defender
    int hanging2 = -1;
    int hanging = -1;

    int Count() const { return static_cast<int>(players.size()); }
    bool Valid(int seat) const { return seat >= 0 && seat < Count(); }
    bool Alive(int seat) const { return Valid(seat) && players[static_cast<size_t>(seat)].alive; }
    Role RoleOf(int seat) const {
        return Valid(seat) ? players[static_cast<size_t>(seat)].role : Role::None;
    }
    Player& At(int seat) { return players.at(static_cast<size_t>(seat)); }
    const Player& At(int seat) const { return players.at(static_cast<size_t>(seat)); }

    int AliveCount() const;
    // Branch-free passes over the table: the living seats, the seats dealt a
    // good role.
    SeatSet AliveSeats() const;
    // The living seats and the seats that have had their turn, in one pass.
    void TurnSets(SeatSet& alive, SeatSet& voted) const;
    SeatSet GoodSeats() const;
    // The first seat dealt this role, or -1.
    int SeatOf(Role role) const;
    // The role is in play and its seat is living.
    bool RoleAlive(Role role) const { return Alive(SeatOf(role)); }
    bool IsLover(int seat) const { return seat >= 0 && (seat == lover1 || seat == lover2); }
    // The other lover, or -1 when the seat is not a lover.
    int PartnerOf(int seat) const;

    // The Hand holds the night's kill once neither the Ghost nor a Politician
    // is left living. A match without a Politician counts it as dead.
    bool HandHoldsKill() const { return !RoleAlive(Role::Ghost) && !RoleAlive(Role::Politician); }

    // Clears the turns for a new pass: nobody has had a turn, the first seat
    // acts first, the leader has not picked. The picks themselves stay.
    void PrepareTurns();
};

}  // namespace rules
