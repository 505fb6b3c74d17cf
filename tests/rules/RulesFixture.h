#pragma once

// Small helpers for building match positions by hand and reading what a step
// produced.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "rules/Events.h"
#include "rules/MatchState.h"

namespace rules::test {

// The ten-player table in deal-table order, so a seat number says its role.
enum Seat10 : int {
    kGhost = 0,
    kPhil1 = 1,
    kPhil2 = 2,
    kHealer = 3,
    kStalker = 4,
    kHand = 5,
    kSorcerer = 6,
    kLegend = 7,
    kEros = 8,
    kPolitician = 9,
};

inline std::vector<Role> TenRoles() {
    return {Role::Ghost, Role::Philosopher, Role::Philosopher, Role::Healer, Role::Stalker,
            Role::Hand,  Role::Sorcerer,    Role::Legend,      Role::Eros,   Role::Politician};
}

// A running match in `tour`, every seat living and nobody having had a turn.
inline MatchState Table(const std::vector<Role>& roles, Tour tour = Tour::DarkVoting) {
    MatchState st;
    for (size_t i = 0; i < roles.size(); ++i) {
        Player p;
        p.name = "P" + std::to_string(i);
        p.role = roles[i];
        st.players.push_back(p);
    }
    st.started = true;
    st.roleAssigned = true;
    st.tour = tour;
    return st;
}

inline void Kill(MatchState& st, std::initializer_list<int> seats) {
    for (int s : seats) st.At(s).alive = false;
}

// Sets every listed voter's pick (a seat, kVoteSkip or kVoteNone).
inline void Votes(MatchState& st, std::initializer_list<std::pair<int, int>> picks) {
    for (auto [voter, pick] : picks) st.At(voter).vote = static_cast<uint8_t>(pick);
}

template <typename Events>
std::vector<Event> OfKind(const Events& events, EventKind kind) {
    std::vector<Event> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [kind](const Event& e) { return e.kind == kind; });
    return out;
}

// "seat@at" for every death or revival, in order, e.g. "1@4 2@12".
template <typename Events>
std::string Timeline(const Events& events, EventKind kind) {
    std::string out;
    for (const Event& e : OfKind(events, kind)) {
        if (!out.empty()) out += ' ';
        out += std::to_string(e.seat) + "@" + std::to_string(e.at);
    }
    return out;
}

// "KEY(arg)@at" for every message, in order.
template <typename Events>
std::string Messages(const Events& events) {
    std::string out;
    for (const Event& e : OfKind(events, EventKind::Message)) {
        if (!out.empty()) out += ' ';
        out += std::string(e.message.key);
        if (e.message.arg0 >= 0) out += "(" + std::to_string(e.message.arg0) + ")";
        out += "@" + std::to_string(e.at);
    }
    return out;
}

}  // namespace rules::test
