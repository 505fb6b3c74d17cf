#include "rules/Deal.h"

#include <iterator>

#include "rules/FixedVector.h"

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
    FixedVector<Role, kMaxSeats> pool;
    const Role* table = players == 4 ? kRoles4 : players == 5 ? kRoles5 : kRoles;
    for (int i = 0; i < players; ++i) pool.push_back(table[i]);
    int n = 0;
    while (!pool.empty()) {
        const auto i = rng.Below(static_cast<uint32_t>(pool.size()));
        out[n++] = pool[i];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return n;
}

}  // namespace rules
