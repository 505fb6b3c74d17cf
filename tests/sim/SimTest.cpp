/*
 * Runs the match simulator on small batches and checks the tallies it returns, then the helpers
 * around it: the Wilson interval, the role list parser, the SVG chart and the file write.
 * ExpectCountsAddUp holds one tally against itself and the mix it was played with, while
 * SameFigures holds two tallies against each other. The chart test needs no simulation: Won makes
 * up its tallies and ParseTags reads the drawing back. Every simulation has a fixed seed, so a
 * failure repeats.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rules/Deal.h"
#include "sim/Plot.h"
#include "sim/Sim.h"

namespace {

using rules::Role;

constexpr int kEvil = static_cast<int>(rules::Winner::Evil);
constexpr int kGood = static_cast<int>(rules::Winner::Good);
constexpr int kAlone = static_cast<int>(rules::Winner::Politician);

// Compares counter by counter and exactly. A counter added to the tally has to be added here as
// well, or two runs could differ in it unnoticed.
bool SameFigures(const sim::Tally& a, const sim::Tally& b) {
    bool same = a.matches == b.matches && a.unfinished == b.unfinished && a.days == b.days;
    for (int c = 0; c < sim::kCamps; ++c) {
        same = same && a.wins[c] == b.wins[c];
        for (int w = 0; w < sim::kWays; ++w) same = same && a.ends[c][w] == b.ends[c][w];
    }
    for (int r = 0; r < sim::kRoleSlots; ++r)
        same = same && a.dealt[r] == b.dealt[r] && a.roleWins[r] == b.roleWins[r] &&
               a.survived[r] == b.survived[r];
    return same;
}

// The seats a role holds in a mix.
int64_t Seats(const std::vector<Role>& mix, Role role) {
    int64_t n = 0;
    for (Role r : mix) n += r == role;
    return n;
}

// Every match ends with one camp's win, every win has one way, every seat
// dealt is counted, and a role wins exactly when its side does: the evil
// roles with the evil camp, the Politician also alone, the good roles with
// the good camp.
void ExpectCountsAddUp(const std::vector<Role>& mix, const sim::Tally& t, int64_t matches) {
    EXPECT_EQ(t.matches, matches);
    EXPECT_EQ(t.unfinished, 0);
    EXPECT_EQ(t.wins[kEvil] + t.wins[kGood] + t.wins[kAlone], matches);
    for (int c = 0; c < sim::kCamps; ++c) {
        int64_t ways = 0;
        for (int w = 0; w < sim::kWays; ++w) ways += t.ends[c][w];
        EXPECT_EQ(ways, t.wins[c]) << "camp " << c;
    }
    // The first night's death is told at dawn, so every match lasts a day at least.
    EXPECT_GE(t.days, matches);
    // Slot 0 is no role, so the roles start at 1.
    for (int r = 1; r < sim::kRoleSlots; ++r) {
        const auto role = static_cast<Role>(r);
        const int64_t seats = Seats(mix, role);
        EXPECT_EQ(t.dealt[r], seats * matches) << rules::RoleName(role);
        int64_t sideWins = 0;
        // The Politician comes first because it is the one role with two winning camps; either
        // later branch would leave out its wins alone.
        if (role == Role::Politician)
            sideWins = t.wins[kEvil] + t.wins[kAlone];
        else if (rules::IsEvil(role))
            sideWins = t.wins[kEvil];
        else
            sideWins = t.wins[kGood];
        // A win counts for each seat of the role, whether or not it lived: three Philosophers and
        // 150 good wins make 450.
        EXPECT_EQ(t.roleWins[r], seats * sideWins) << rules::RoleName(role);
        EXPECT_LE(t.survived[r], t.dealt[r]) << rules::RoleName(role);
    }
    if (Seats(mix, Role::Politician) == 0) {
        EXPECT_EQ(t.wins[kAlone], 0);
    }
}

TEST(SimTest, CountsAddUpForEveryPlayerCount) {
    for (int players = rules::kMinPlayers; players <= rules::kMaxSeats; ++players) {
        SCOPED_TRACE(players);
        sim::Setup s;
        s.players = players;
        // The roles are left unset, so the simulator has to deal the stock pool for this count,
        // the same one DealPool hands to the check. The last three arguments are matches, seed and
        // threads.
        ExpectCountsAddUp(rules::DealPool(players), sim::Simulate(s, 400, 7, 2), 400);
    }
}

TEST(SimTest, CountsAddUpForAGivenMix) {
    sim::Setup s;
    s.roles = {Role::Ghost,       Role::Politician,  Role::Philosopher,
               Role::Philosopher, Role::Philosopher, Role::Eros};
    s.players = static_cast<int>(s.roles.size());
    const sim::Tally t = sim::Simulate(s, 400, 11, 2);
    ExpectCountsAddUp(s.roles, t, 400);
    // Shows that the lone wins were checked with a number other than 0. The seed fixes the
    // outcome, but a change to how matches are played can move it.
    EXPECT_GT(t.wins[kAlone], 0);
}

TEST(SimTest, TheSeedAloneFixesTheFigures) {
    sim::Setup s;
    s.players = 10;
    // More matches than one worker's share, so that four threads really split them.
    const sim::Tally one = sim::Simulate(s, 3000, 42, 1);
    const sim::Tally four = sim::Simulate(s, 3000, 42, 4);
    EXPECT_TRUE(SameFigures(one, four));
    EXPECT_EQ(sim::Report(s, one), sim::Report(s, four));
    EXPECT_FALSE(SameFigures(one, sim::Simulate(s, 3000, 43, 4)));

    // A match is the same whichever run plays it.
    sim::Tally alone;
    // Matches count from 0, so 2999 is the last of the 3000 and the run below plays 0 to 2998. The
    // sum equals the full run only if a match depends on seed and number, not on the match before
    // it.
    sim::PlayOne(s, 42, 2999, alone);
    sim::Tally rest = sim::Simulate(s, 2999, 42, 3);
    rest.Add(alone);
    EXPECT_TRUE(SameFigures(one, rest));
}

TEST(SimTest, WilsonIntervalOnKnownValues) {
    struct Case {
        int64_t successes, trials;
        double lo, hi;
    };
    // For 0 of 10 the upper bound at 95 percent is z*z / (n + z*z) = 3.8415 / 13.8415 = 0.27753,
    // and 10 of 10 is its mirror image, 1 - 0.27753 = 0.72247.
    const Case cases[] = {
        {0, 10, 0.0, 0.27753},       {10, 10, 0.72247, 1.0},           {50, 100, 0.40383, 0.59617},
        {81, 263, 0.25529, 0.36621}, {1, 1000000, 1.765e-7, 5.665e-6},
    };
    for (const Case& c : cases) {
        const sim::Interval iv = sim::Wilson(c.successes, c.trials);
        // The tolerance is a thousandth of the expected value plus 1e-5; the fixed part is what
        // leaves room when the expected bound is 0.
        EXPECT_NEAR(iv.lo, c.lo, c.lo * 1e-3 + 1e-5) << c.successes << "/" << c.trials;
        EXPECT_NEAR(iv.hi, c.hi, c.hi * 1e-3 + 1e-5) << c.successes << "/" << c.trials;
        EXPECT_GE(iv.lo, 0.0);
        EXPECT_LE(iv.hi, 1.0);
    }
    // No trials say nothing about the rate, so the answer is the whole range instead of 0/0.
    const sim::Interval none = sim::Wilson(0, 0);
    EXPECT_EQ(none.lo, 0.0);
    EXPECT_EQ(none.hi, 1.0);
}

TEST(SimTest, RoleListsParseByNameOrNumber) {
    std::vector<Role> roles;
    std::string why;
    // Names in mixed case, a space on either side of a comma and role numbers all parse, here 9
    // for the Philosopher and 7 for the Healer.
    ASSERT_TRUE(sim::ParseRoles("ghost, Philosopher,9 ,PHILOSOPHER,7", roles, why)) << why;
    EXPECT_EQ(roles, (std::vector<Role>{Role::Ghost, Role::Philosopher, Role::Philosopher,
                                        Role::Philosopher, Role::Healer}));
    EXPECT_TRUE(sim::CheckMix(roles, why)) << why;
}

TEST(SimTest, MixesTheRulesCannotPlayAreRefused) {
    struct Case {
        const char* list;
        const char* reason;  // a piece of the message that says why
    };
    const Case cases[] = {
        {"GHOST,PHILOSOPHER,PHILOSOPHER", "4 to 10 roles"},
        {"GHOST,HAND,POLITICIAN,STALKER,LEGEND,SORCERER,HEALER,EROS,PHILOSOPHER,PHILOSOPHER,"
         "PHILOSOPHER",
         "holds 11"},
        {"GHOST,GHOST,PHILOSOPHER,PHILOSOPHER,PHILOSOPHER", "GHOST is dealt twice"},
        {"PHILOSOPHER,PHILOSOPHER,HEALER,STALKER", "good camp would win"},
        {"GHOST,HAND,PHILOSOPHER,HEALER", "evil camp would win"},  // two against two
        {"GHOST,WIZARD,PHILOSOPHER,PHILOSOPHER,HEALER", "unknown role 'WIZARD'"},
        {"0,1,9,9,9", "unknown role '0'"},
        {"GHOST,,PHILOSOPHER,PHILOSOPHER,HEALER", "unknown role ''"},
    };
    for (const Case& c : cases) {
        std::vector<Role> roles;
        std::string why;
        // CheckMix runs only on a list that parsed, so why holds the message of the step that
        // refused it.
        const bool ok = sim::ParseRoles(c.list, roles, why) && sim::CheckMix(roles, why);
        EXPECT_FALSE(ok) << c.list;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.list << ": " << why;
    }
}

// The tags of a document, checked to open and close in order, and the
// polylines among them with their points.
struct Parsed {
    bool balanced = true;
    int polylines = 0;
    std::vector<std::string> points;
};

Parsed ParseTags(const std::string& svg) {
    Parsed out;
    std::vector<std::string> open;
    size_t at = 0;
    // Cuts out each tag from '<' to the next '>', so it relies on documents that have no '>'
    // inside an attribute. The open vector is a stack of the elements not yet closed.
    while ((at = svg.find('<', at)) != std::string::npos) {
        const size_t end = svg.find('>', at);
        if (end == std::string::npos) return {false, 0, {}};
        const std::string tag = svg.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty() || tag[0] == '?') continue;
        if (tag[0] == '/') {
            // A closing tag must name the element opened last: closing g while a text inside it is
            // still open fails here.
            if (open.empty() || open.back() != tag.substr(1)) return {false, 0, {}};
            open.pop_back();
            continue;
        }
        const std::string name = tag.substr(0, tag.find_first_of(" /"));
        if (name == "polyline") {
            ++out.polylines;
            const size_t p = tag.find("points=\"");
            if (p != std::string::npos)
                out.points.push_back(tag.substr(p + 8, tag.find('"', p + 8) - p - 8));
        }
        if (tag.back() != '/') open.push_back(name);
    }
    out.balanced = open.empty();
    return out;
}

sim::Tally Won(int64_t evil, int64_t good, int64_t alone) {
    sim::Tally t;
    t.wins[kEvil] = evil;
    t.wins[kGood] = good;
    t.wins[kAlone] = alone;
    t.matches = evil + good + alone;
    return t;
}

TEST(SimTest, ChartHasOneLinePerCampOverEveryCount) {
    std::vector<std::pair<int, sim::Tally>> runs;
    // The counts come in falling order, 10 down to 4, and the two smallest have no lone wins, so a
    // camp at 0 still needs its point.
    for (int n = 10; n >= 4; --n) runs.emplace_back(n, Won(60, 30, n > 5 ? 10 : 0));
    const std::string svg = sim::PlotSvg(runs);
    ASSERT_EQ(svg.rfind("<?xml", 0), 0u);
    const Parsed p = ParseTags(svg);
    EXPECT_TRUE(p.balanced);
    ASSERT_EQ(p.polylines, sim::kCamps);
    for (const std::string& points : p.points) {
        std::istringstream in(points);
        std::string xy;
        int n = 0;
        while (in >> xy) ++n;
        EXPECT_EQ(n, 7) << points;
    }
    // The angle brackets tie a label to a whole text element, so 4 isn't found inside a
    // coordinate.
    for (const char* label : {"evil camp", "good camp", "Politician alone", ">4<", ">10<", ">0%<",
                              ">100%<", ">players<"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;

    // One player count alone still draws, without dividing by the empty range.
    const std::string single = sim::PlotSvg({{7, Won(1, 1, 0)}});
    EXPECT_TRUE(ParseTags(single).balanced);
    EXPECT_EQ(ParseTags(single).polylines, sim::kCamps);
    EXPECT_EQ(single.find("nan"), std::string::npos);
    EXPECT_EQ(single.find("inf"), std::string::npos);
}

TEST(SimTest, ChartIsReplacedWholeOrNotAtAll) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("qv-sim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "chart.svg").string();
    std::string why;
    ASSERT_TRUE(sim::WriteAtomically(path, "old", why)) << why;
    ASSERT_TRUE(sim::WriteAtomically(path, "new chart", why)) << why;
    std::ifstream in(path);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(body, "new chart");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // The parent directory doesn't exist and isn't created, so the write fails and the message
    // names the path.
    EXPECT_FALSE(sim::WriteAtomically((dir / "missing" / "chart.svg").string(), "x", why));
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
    std::filesystem::remove_all(dir);
}

}  // namespace
