// quorvix-sim: balance statistics from whole matches played by the rules' bots.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sim/Plot.h"
#include "sim/Sim.h"

namespace {

// Returns exit code 2 as well as printing, so main can end with the call itself; --help ends the
// same way.
int Usage(const char* argv0) {
    std::cerr << "usage: " << argv0
              << " [--players N] [--matches N] [--seed S] [--roles LIST] [--threads N]"
                 " [--plot FILE.svg]\n"
                 "Plays --matches (default 100000) matches with bots at every seat for each\n"
                 "player count from 4 to 10, or for --players N alone, and prints the win rate\n"
                 "of each camp and each role with its 95% interval, the mean length in days\n"
                 "and the most common end. --roles deals a mix of its own to one count, as\n"
                 "names or numbers separated by commas (GHOST,HAND,PHILOSOPHER,...). The same\n"
                 "--seed (default 1) gives the same figures on any number of --threads\n"
                 "(default every core). --plot writes the camps' win rates by player count\n"
                 "as an SVG chart.\n";
    return 2;
}

// Accepts s only when the whole text is a number from lo to hi, and leaves out untouched
// otherwise. strtoll clamps a number too big for long long to the largest value, which lies above
// the limits main passes and so is refused.
bool ParseInt(const char* s, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    // An empty string needs its own test, because strtoll gives 0 for it with end at the
    // terminator, just as for "0". "12x" fails because end stops at the x.
    if (!s[0] || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int players = 0;  // 0: every count
    long long matches = 100000;
    long long seed = 1;
    // May be 0 when the number of cores is not known; the check after the loop turns that into one
    // thread.
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    std::string roleList;
    std::string plot;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Options come as name and value, so a name in last place has nothing to read and gets the
        // usage text.
        if (a == "--help" || a == "-h" || i + 1 >= argc) return Usage(argv[0]);
        const char* v = argv[++i];
        long long n = 0;
        // A value out of range makes the whole condition false, and as no later branch has the
        // same name, the last else answers it with the usage text.
        if (a == "--players" && ParseInt(v, rules::kMinPlayers, rules::kMaxSeats, n)) {
            players = static_cast<int>(n);
        } else if (a == "--matches" && ParseInt(v, 1, 1LL << 40, n)) {
            matches = n;
        } else if (a == "--seed" && ParseInt(v, 0, (1LL << 62), n)) {
            seed = n;
        } else if (a == "--threads" && ParseInt(v, 1, 1024, n)) {
            threads = static_cast<int>(n);
        } else if (a == "--roles" && v[0] != '\0') {
            roleList = v;
        } else if (a == "--plot" && v[0] != '\0') {
            plot = v;
        } else {
            return Usage(argv[0]);
        }
    }
    if (threads < 1) threads = 1;

    std::vector<sim::Setup> setups;
    if (!roleList.empty()) {
        sim::Setup s;
        std::string why;
        if (!sim::ParseRoles(roleList, s.roles, why) || !sim::CheckMix(s.roles, why)) {
            std::cerr << "quorvix-sim: refused role mix: " << why << '\n';
            return 2;
        }
        // The mix decides the player count: seven roles make a match of seven. A --players that
        // says otherwise is refused rather than overruled.
        s.players = static_cast<int>(s.roles.size());
        if (players != 0 && players != s.players) {
            std::cerr << "quorvix-sim: refused role mix: it deals " << s.players << " roles to "
                      << players << " players\n";
            return 2;
        }
        setups.push_back(std::move(s));
    } else {
        // These setups carry no roles, only a count. ParseInt has already held --players to this
        // range, so the filter leaves exactly one setup when it is given.
        for (int n = rules::kMinPlayers; n <= rules::kMaxSeats; ++n) {
            if (players != 0 && n != players) continue;
            sim::Setup s;
            s.players = n;
            setups.push_back(std::move(s));
        }
    }

    std::vector<std::pair<int, sim::Tally>> runs;
    for (const sim::Setup& s : setups) {
        const auto begin = std::chrono::steady_clock::now();
        const sim::Tally t = sim::Simulate(s, matches, static_cast<uint64_t>(seed), threads);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        // Flushed after each setup, so a long sweep shows its figures as they come; the timing
        // goes to stderr and stays out of redirected output.
        std::cout << sim::Report(s, t) << std::endl;
        // Timings vary from run to run; the figures above do not.
        std::cerr << "quorvix-sim: " << s.players << " players: " << matches << " matches in "
                  << took.count() << " s on " << threads << " threads\n";
        runs.emplace_back(s.players, t);
    }
    if (!plot.empty()) {
        std::string why;
        // The figures are already printed by now, so a failed chart costs only the chart and exit
        // code 1.
        if (!sim::WriteAtomically(plot, sim::PlotSvg(runs), why)) {
            std::cerr << "quorvix-sim: " << why << '\n';
            return 1;
        }
    }
    return 0;
}
