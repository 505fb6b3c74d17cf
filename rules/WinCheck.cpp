#include "rules/WinCheck.h"

#include <bit>

namespace rules {

Winner CheckWin(const MatchState& st) {
    const SeatMasks m = st.Masks();
    const int alive = std::popcount(m.alive);
    const int good = std::popcount(static_cast<uint16_t>(m.alive & m.good));
    const int evil = std::popcount(static_cast<uint16_t>(m.alive & m.evil));
    const bool politician = (m.alive & m.politician) != 0;
    if (politician) {
        if (alive == 3) return good >= 1 ? Winner::None : Winner::Evil;
        if (alive > 3) return Winner::None;
        return good == 1 ? Winner::Politician : Winner::Evil;
    }
    if (good == 0) return Winner::Evil;
    if (good == evil && good <= 2) return Winner::Evil;
    if (evil >= 1) return Winner::None;
    return Winner::Good;
}

}  // namespace rules
