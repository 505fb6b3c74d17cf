/*
 * Reduces live match state, such as deaths and spent powers, to one role, so that the constant
 * night table can be looked up without knowing the match.
 */
#include "rules/ButtonTable.h"

namespace rules {

Role ActingRole(const MatchState& st, int seat) {
    if (!st.Alive(seat)) return Role::Philosopher;
    switch (st.RoleOf(seat)) {
        case Role::Ghost:
            return Role::Ghost;
        case Role::Hand:
            return st.HandHoldsKill() ? Role::Ghost : Role::Hand;
        case Role::Politician:
            // RoleAlive is also false when no Ghost was dealt, so the kill falls to the Politician
            // then too.
            return st.RoleAlive(Role::Ghost) ? Role::Politician : Role::Ghost;
        case Role::Stalker:
            return st.stalkerUsed ? Role::Philosopher : Role::Stalker;
        case Role::Sorcerer:
            return st.sorcererUsed ? Role::Philosopher : Role::Sorcerer;
        case Role::Healer:
            return Role::Healer;
        case Role::Eros:
            return st.erosUsed ? Role::Philosopher : Role::Eros;
        case Role::Legend:
            return Role::Legend;
        default:
            return Role::Philosopher;
    }
}

}  // namespace rules
