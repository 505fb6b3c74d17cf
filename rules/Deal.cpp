/*
 * Picks the role table for a player count and shuffles it into seat order by drawing without
 * replacement.
 */
#include "rules/Deal.h"

#include <iterator>

namespace rules {

std::vector<Role> DealPool(int players) {
    if (players < kMinPlayers || players > kMaxSeats) return {};
    const Role* table = players == 4 ? kRoles4 : players == 5 ? kRoles5 : kRoles;
    return std::vector<Role>(table, table + players);
}

std::vector<Role> Deal(int players, Random& rng) {
    std::vector<Role> pool = DealPool(players);
    std::vector<Role> dealt;
    dealt.reserve(pool.size());
    // An empty pool skips the loop, so a refused player count takes nothing from rng.
    while (!pool.empty()) {
        const auto i = rng.Below(static_cast<uint32_t>(pool.size()));
        dealt.push_back(pool[i]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return dealt;
}

}  // namespace rules
