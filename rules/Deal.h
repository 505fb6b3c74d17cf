#pragma once

#include <vector>

#include "rules/Defs.h"
#include "rules/Random.h"

namespace rules {

// The deal tables: a match of n players hands out the first n entries of one
// of them. Four and five players get their own short tables so that a small
// table still has a Ghost and enough good players to hunt it.
inline constexpr Role kRoles4[4] = {Role::Ghost, Role::Philosopher, Role::Philosopher,
                                    Role::Philosopher};
inline constexpr Role kRoles5[5] = {Role::Ghost, Role::Philosopher, Role::Philosopher,
                                    Role::Philosopher, Role::Healer};
inline constexpr Role kRoles[10] = {
    Role::Ghost, Role::Philosopher, Role::Philosopher, Role::Healer, Role::Stalker,
    Role::Hand,  Role::Sorcerer,    Role::Legend,      Role::Eros,   Role::Politician};

// The pool of roles for n players, in table order. Empty outside 4..10.
std::vector<Role> DealPool(int players);

// Deals the pool to seats 0..n-1: each seat in turn draws uniformly from what
// is left, so every assignment of the pool to the seats is equally likely.
// Empty outside 4..10.
std::vector<Role> Deal(int players, Random& rng);

// The same deal written into `out` (room for ten), returning how many roles
// it holds: the same draws in the same order, without a list on the heap.
int DealInto(int players, Random& rng, Role* out);

}  // namespace rules
