#pragma once

// Balance statistics: many whole matches played by the rules' bots, counted
// by camp, role, length and the way each ended. Every match is seeded from the
// run's seed, its player count and its index alone, and the counts are plain
// sums, so the figures of a seed are the same on any number of threads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Defs.h"

namespace sim {

// Camps are counted by the rules' winner byte: 0 evil, 1 good, 2 the Politician alone.
inline constexpr int kCamps = 3;
// Ways a match ended: the reason of the last death before the win (the rules'
// death reasons 1 to 4), or 0 when nobody died.
inline constexpr int kWays = 5;
// Role counts are indexed by the role's number; index 0 stays empty.
inline constexpr int kRoleSlots = 10;

struct Tally {
    int64_t matches = 0;
    int64_t unfinished = 0;  // still running after the step bound; should stay 0
    int64_t wins[kCamps] = {};
    int64_t ends[kCamps][kWays] = {};
    int64_t dealt[kRoleSlots] = {};     // seats dealt each role in the finished matches
    int64_t roleWins[kRoleSlots] = {};  // of those, the seats whose side won
    int64_t survived[kRoleSlots] = {};  // and the seats still living at the end
    int64_t days = 0;                   // summed over the finished matches

    void Add(const Tally& other);
    int64_t Finished() const { return matches - unfinished; }
    double MeanDays() const;
};

// What is played: a player count and the mix dealt to it (empty: the rules'
// own deal for that count). A given mix is shuffled over the seats anew for
// every match, as the rules deal theirs.
struct Setup {
    int players = 10;
    std::vector<rules::Role> roles;
};

// The seed of match `index` of a run.
uint64_t MatchSeed(uint64_t seed, int players, uint64_t index);

// Plays match `index` of the run and counts it into `tally`.
void PlayOne(const Setup& setup, uint64_t seed, uint64_t index, Tally& tally);

// Plays matches 0 .. matches-1 on `threads` threads (at least one).
Tally Simulate(const Setup& setup, int64_t matches, uint64_t seed, int threads);

// Whether a seat of `role` wins when `camp` (a winner byte) wins: the evil
// roles with the evil camp, the Politician also alone, the good roles with the good camp.
bool SideWins(rules::Role role, int camp);

// A role list as the command line gives it: names (any case) or numbers,
// separated by commas. False with the reason on an unknown role.
bool ParseRoles(std::string_view list, std::vector<rules::Role>& roles, std::string& why);

// Whether the rules can play this mix: four to ten roles, no role but the
// Philosopher twice (the rules know one seat per power), and a table that is
// not already won before anybody acts.
bool CheckMix(const std::vector<rules::Role>& roles, std::string& why);

// A 95% confidence interval of a proportion (Wilson score interval); 0..1 without trials.
struct Interval {
    double lo = 0;
    double hi = 1;
};
Interval Wilson(int64_t successes, int64_t trials, double z = 1.959963984540054);

// "evil camp", "good camp", "Politician alone".
std::string_view CampName(int camp);
// "a night kill", "love", "the Legend's shot", "hanging", "no death".
std::string_view WayName(int way);

// The most common end as camp and way, or {-1, -1} without a finished match.
struct End {
    int camp = -1;
    int way = -1;
};
End MostCommonEnd(const Tally& tally);

// The table printed for one player count.
std::string Report(const Setup& setup, const Tally& tally);

}  // namespace sim
