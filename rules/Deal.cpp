#include "rules/Deal.h"

#include <array>

namespace rules {

std::vector<Role> DealPool(int players) {
    if (players < kMinPlayers || players > kMaxSeats) return {};
    const Role* table = players == 4 ? kRoles4 : players == 5 ? kRoles5 : kRoles;
    return std::vector<Role>(table, table + players);
}

std::vector<Role> Deal(int players, Random& rng) {
    Role dealt[kMaxSeats];
    const int n = DealInto(players, rng, dealt);
    return std::vector<Role>(dealt, dealt + n);
}

int DealInto(int players, Random& rng, Role* out) {
    if (players < kMinPlayers || players > kMaxSeats) return 0;
    // The roles left to draw, closed up after each draw over the whole array
    // (one spare slot at the end): a shift that stopped at the drawn role
    // would stop at a random point and mispredict its end.
    std::array<Role, kMaxSeats + 1> pool{};
    const Role* table = players == 4 ? kRoles4 : players == 5 ? kRoles5 : kRoles;
    for (int i = 0; i < players; ++i) pool[static_cast<size_t>(i)] = table[i];
    for (int n = 0; n < players; ++n) {
        const auto i = static_cast<size_t>(rng.Below(static_cast<uint32_t>(players - n)));
        out[n] = pool[i];
        for (size_t j = 0; j < kMaxSeats; ++j) pool[j] = j < i ? pool[j] : pool[j + 1];
    }
    return players;
}

}  // namespace rules
