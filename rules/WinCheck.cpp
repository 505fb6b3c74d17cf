#include "rules/WinCheck.h"

#include <array>
#include <cstdint>

namespace rules {

namespace {

// What one living seat of each role byte adds to the counts, in four-bit
// fields (ten seats fit): living, good, evil, politician. Any byte has an
// entry, so a role outside the table simply counts as a living seat of no camp.
constexpr auto kLivingCount = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned r = 0; r < 256; ++r) {
        const auto role = static_cast<Role>(r);
        t[r] = static_cast<uint16_t>(1u | (IsGood(role) ? 1u << 4 : 0u) |
                                     (IsEvil(role) ? 1u << 8 : 0u) |
                                     (role == Role::Politician ? 1u << 12 : 0u));
    }
    return t;
}();

}  // namespace

LivingCounts CountLiving(const MatchState& st) {
    // A sum of table entries rather than a branch per seat: who lives and
    // which role sits where are random to the processor.
    unsigned sum = 0;
    for (const Player& p : st.players)
        sum += kLivingCount[static_cast<uint8_t>(p.role)] & (0u - unsigned{p.alive});
    LivingCounts c;
    c.alive = static_cast<int>(sum & 0xfu);
    c.good = static_cast<int>(sum >> 4 & 0xfu);
    c.evil = static_cast<int>(sum >> 8 & 0xfu);
    c.politician = (sum >> 12 & 0xfu) != 0;
    return c;
}

Winner CheckWin(const MatchState& st) {
    return CheckWin(CountLiving(st));
}

Winner CheckWin(const LivingCounts& c) {
    const int alive = c.alive;
    const int good = c.good;
    const int evil = c.evil;
    if (c.politician) {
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
