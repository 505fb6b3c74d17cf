/*
 * Plays bot matches in bulk and turns the counts into a text report. Simulate hands out ranges of
 * match indices to its workers; each calls PlayOne into a tally of its own and adds that to the
 * total once, at the end. PlayOne derives all its randomness from MatchSeed, which is why the
 * split among threads does not affect the result. ParseRoles and CheckMix prepare a given mix
 * beforehand, while Wilson, MostCommonEnd and the naming functions serve Report.
 */
#include "sim/Sim.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "rules/Bot.h"
#include "rules/Deal.h"
#include "rules/Match.h"
#include "rules/MatchState.h"
#include "rules/WinCheck.h"

namespace sim {

namespace {

// Far above the longest match the bots play (a few hundred steps); reaching
// it means the rules stopped making progress, which the run then shows.
constexpr int kMaxSteps = 100000;

// Matches a worker takes at a time: large enough that the shared counter is
// rarely touched, small enough that the threads end together.
constexpr int64_t kChunk = 512;

// Scrambles a 64-bit value. Each step can be undone (an addition, multiplications by odd numbers
// modulo 2^64, xors with a right shift), so different inputs give different outputs.
uint64_t Mix(uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The given mix over the seats, each seat drawing from what is left, as the rules deal.
std::vector<rules::Role> Shuffled(const std::vector<rules::Role>& mix, rules::Random& rng) {
    std::vector<rules::Role> pool = mix;
    std::vector<rules::Role> dealt;
    dealt.reserve(pool.size());
    while (!pool.empty()) {
        // Erasing keeps the order of the rest. From A, B, C the draws 1, 0, 0 deal B, A, C.
        const auto i = rng.Below(static_cast<uint32_t>(pool.size()));
        dealt.push_back(pool[i]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return dealt;
}

std::string Percent(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", 100.0 * v);
    return buf;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which a plain char may hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Simulate passes even a single worker's counts through here, so a field added to Tally but not
// summed here would stay at its initial value in the result.
void Tally::Add(const Tally& o) {
    matches += o.matches;
    unfinished += o.unfinished;
    days += o.days;
    for (int c = 0; c < kCamps; ++c) {
        wins[c] += o.wins[c];
        for (int w = 0; w < kWays; ++w) ends[c][w] += o.ends[c][w];
    }
    for (int r = 0; r < kRoleSlots; ++r) {
        dealt[r] += o.dealt[r];
        roleWins[r] += o.roleWins[r];
        survived[r] += o.survived[r];
    }
}

double Tally::MeanDays() const {
    const int64_t n = Finished();
    return n > 0 ? static_cast<double>(days) / static_cast<double>(n) : 0.0;
}

uint64_t MatchSeed(uint64_t seed, int players, uint64_t index) {
    // The player count goes into the top byte, so runs of different sizes draw from different
    // bases. Within one run the base is fixed and Mix maps distinct inputs to distinct outputs, so
    // no two indices share a seed.
    return Mix(Mix(seed ^ (static_cast<uint64_t>(players) << 56)) + index);
}

bool SideWins(rules::Role role, int camp) {
    if (rules::IsGood(role)) return camp == static_cast<int>(rules::Winner::Good);
    // Tested before IsEvil, because this role has a second winning camp which the general evil
    // rule would leave out.
    if (role == rules::Role::Politician)
        return camp == static_cast<int>(rules::Winner::Evil) ||
               camp == static_cast<int>(rules::Winner::Politician);
    if (rules::IsEvil(role)) return camp == static_cast<int>(rules::Winner::Evil);
    return false;
}

void PlayOne(const Setup& setup, uint64_t seed, uint64_t index, Tally& t) {
    const uint64_t s = MatchSeed(seed, setup.players, index);
    rules::Match match(s);
    for (int i = 0; i < setup.players; ++i) match.AddPlayer(std::string());
    // The shuffle draws from the match's own generator, so a given mix is seated by the match seed
    // alone and a replay of the index seats it alike.
    const auto first =
        setup.roles.empty() ? match.Start() : match.Start(Shuffled(setup.roles, match.Rng()));
    ++t.matches;
    if (!first) {  // a setup CheckMix would have refused
        ++t.unfinished;
        return;
    }
    // A different seed keeps the bot from drawing the same sequence as the match.
    rules::Bot bot(s ^ 0x9e3779b97f4a7c15ULL);
    // Both are carried along until the end: `way` holds the latest counted death reason, and
    // `days` reaches the tally only if the match finishes, so that MeanDays divides like by like.
    int way = 0;
    int64_t days = 0;
    for (int step = 0; step < kMaxSteps; ++step) {
        const rules::Step st = match.Advance();
        if (st.kind == rules::StepKind::Ended) {
            const int camp = static_cast<int>(st.winner);
            // A winner that is no camp ends the loop and counts as unfinished. Each match thus
            // adds either one to `unfinished` or one to both `wins` and `ends`, and the wins add
            // up to Finished().
            if (camp < 0 || camp >= kCamps) break;
            ++t.wins[camp];
            ++t.ends[camp][way];
            t.days += days;
            for (const rules::Player& p : match.State().players) {
                const auto r = static_cast<int>(p.role);
                // Keeps the index inside the arrays and leaves slot 0 empty.
                if (r <= 0 || r >= kRoleSlots) continue;
                ++t.dealt[r];
                if (SideWins(p.role, camp)) ++t.roleWins[r];
                if (p.alive) ++t.survived[r];
            }
            return;
        }
        if (st.tour == rules::Tour::Bright) ++days;  // the night ends: a day begins
        for (const rules::Event& e : st.events) {
            const auto reason = static_cast<int>(e.reason);
            // Deaths with a reason outside 1 to 4 leave `way` as it was, which also keeps it a
            // valid index into `ends`.
            if (e.kind == rules::EventKind::Death && reason > 0 && reason < kWays) way = reason;
        }
        // Other kinds of step need no move; the next Advance carries the match on.
        if (st.kind == rules::StepKind::Turn) bot.PlayTurn(match, st.seat);
    }
    ++t.unfinished;
}

Tally Simulate(const Setup& setup, int64_t matches, uint64_t seed, int threads) {
    threads = std::max(1, threads);
    std::atomic<int64_t> next{0};
    std::mutex lock;
    Tally total;
    auto work = [&] {
        // Counting locally means the lock is taken once per worker rather than once per match.
        Tally mine;
        for (;;) {
            // Claims the next 512 indices; relaxed order suffices, as only the counter itself is
            // shared here. With 1000 matches the claims are 0 to 511 and 512 to 999, and a claim
            // starting at 1024 stops its worker. With zero matches the first claim already stops.
            const int64_t from = next.fetch_add(kChunk, std::memory_order_relaxed);
            if (from >= matches) break;
            const int64_t to = std::min(matches, from + kChunk);
            for (int64_t i = from; i < to; ++i)
                PlayOne(setup, seed, static_cast<uint64_t>(i), mine);
        }
        // Sums do not depend on the order the workers finish in.
        const std::lock_guard<std::mutex> g(lock);
        total.Add(mine);
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too. After the joins nobody else touches
    // `total`, so it can be returned without the lock.
    for (int i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
    return total;
}

bool ParseRoles(std::string_view list, std::vector<rules::Role>& roles, std::string& why) {
    // On failure `roles` keeps the entries read before the unknown one, so callers should use it
    // only after true.
    roles.clear();
    while (true) {
        const size_t comma = list.find(',');
        // Without a comma the count is npos and the item is the whole rest. A trailing comma
        // leaves one more, empty item, which is looked up like the others.
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front())))
            item.remove_prefix(1);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back())))
            item.remove_suffix(1);
        rules::Role found = rules::Role::None;
        for (int r = 1; r < kRoleSlots; ++r) {
            const auto role = static_cast<rules::Role>(r);
            // Numbers must match exactly as written, so "3" is accepted as a number but "03" is
            // not.
            if (Lower(item) == Lower(rules::RoleName(role)) || item == std::to_string(r))
                found = role;
        }
        if (found == rules::Role::None) {
            why = "unknown role '" + std::string(item) + "' (roles: ";
            for (int r = 1; r < kRoleSlots; ++r) {
                why += std::string(rules::RoleName(static_cast<rules::Role>(r))) + " = " +
                       std::to_string(r) + (r + 1 < kRoleSlots ? ", " : ")");
            }
            return false;
        }
        roles.push_back(found);
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

bool CheckMix(const std::vector<rules::Role>& roles, std::string& why) {
    const auto n = static_cast<int>(roles.size());
    if (n < rules::kMinPlayers || n > rules::kMaxSeats) {
        why = "a mix holds " + std::to_string(rules::kMinPlayers) + " to " +
              std::to_string(rules::kMaxSeats) + " roles, one per player; this one holds " +
              std::to_string(n);
        return false;
    }
    int count[kRoleSlots] = {};
    for (rules::Role r : roles) {
        const auto i = static_cast<int>(r);
        // Must come before the count below, which uses the number as an index.
        if (i <= 0 || i >= kRoleSlots) {
            why = "role number " + std::to_string(i) + " is not a role";
            return false;
        }
        // Fires at the second copy, so the message names the first role found twice in list order.
        if (++count[i] == 2 && r != rules::Role::Philosopher) {
            why = std::string(rules::RoleName(r)) +
                  " is dealt twice; only the PHILOSOPHER may be, every other role has one seat";
            return false;
        }
    }
    // The rules' own win check on the table as dealt: a mix it already calls
    // won would end before anybody acts.
    rules::MatchState table;
    // Only the roles are filled in; everything else keeps the defaults of a new player and a new
    // table.
    for (rules::Role r : roles) {
        rules::Player p;
        p.role = r;
        table.players.push_back(p);
    }
    if (const rules::Winner w = rules::CheckWin(table); w != rules::Winner::None) {
        why = "the " + std::string(CampName(static_cast<int>(w))) +
              " would win before anybody acts; the mix needs enough of both camps";
        return false;
    }
    return true;
}

// Unlike a plain p ± z·error, the interval keeps a width at the extremes: 0 wins in 10 give about
// 0 to 0.28, and 5 in 10 give about 0.24 to 0.76.
Interval Wilson(int64_t successes, int64_t trials, double z) {
    if (trials <= 0) return {};
    const auto n = static_cast<double>(trials);
    const double p = static_cast<double>(successes) / n;
    const double z2 = z * z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    // The clamps catch rounding that would push a bound slightly past 0 or 1.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

std::string_view CampName(int camp) {
    switch (camp) {
        case 0:
            return "evil camp";
        case 1:
            return "good camp";
        case 2:
            return "Politician alone";
        default:
            return "nobody";
    }
}

std::string_view WayName(int way) {
    // Labels follow the rules' own enum, while 0 and unknown numbers fall through to "no death".
    switch (way) {
        case static_cast<int>(rules::DeathReason::Ghost):
            return "a night kill";
        case static_cast<int>(rules::DeathReason::Love):
            return "love";
        case static_cast<int>(rules::DeathReason::Legend):
            return "the Legend's shot";
        case static_cast<int>(rules::DeathReason::Hang):
            return "hanging";
        default:
            return "no death";
    }
}

End MostCommonEnd(const Tally& t) {
    End best;
    int64_t most = 0;
    for (int c = 0; c < kCamps; ++c)
        for (int w = 0; w < kWays; ++w)
            if (t.ends[c][w] > most) {
                most = t.ends[c][w];
                best = {c, w};
            }
    return best;
}

std::string Report(const Setup& setup, const Tally& t) {
    // An empty mix means the rules dealt their own, so the heading asks them for that pool.
    const std::vector<rules::Role> mix =
        setup.roles.empty() ? rules::DealPool(setup.players) : setup.roles;
    int count[kRoleSlots] = {};
    // The remainder keeps the index in the array; whatever lands in slot 0 is not printed.
    for (rules::Role r : mix) ++count[static_cast<int>(r) % kRoleSlots];
    std::string out = std::to_string(setup.players) + " players (";
    bool firstRole = true;
    for (int r = 1; r < kRoleSlots; ++r) {
        if (count[r] == 0) continue;
        out += firstRole ? "" : ", ";
        firstRole = false;
        out += rules::RoleName(static_cast<rules::Role>(r));
        if (count[r] > 1) out += " x" + std::to_string(count[r]);
    }
    out += "), " + std::to_string(t.matches) + " matches\n";

    char line[160];
    std::snprintf(line, sizeof line, "  mean length %.2f days", t.MeanDays());
    out += line;
    // A camp found here means at least one match ended, so the division by Finished() below cannot
    // be by zero.
    if (const End e = MostCommonEnd(t); e.camp >= 0) {
        out += "; most common end: " + std::string(CampName(e.camp)) + " by " +
               std::string(WayName(e.way)) + " (" +
               Percent(static_cast<double>(t.ends[e.camp][e.way]) /
                       static_cast<double>(t.Finished())) +
               ")";
    }
    out += "\n";
    if (t.unfinished > 0)
        out += "  " + std::to_string(t.unfinished) + " matches did not end within the step bound\n";

    // A role wins with its side, so its rate follows the camp's; how often its
    // seat is still living at the end is what sets the roles of a camp apart.
    std::snprintf(line, sizeof line, "  %-22s %10s %8s   %-17s   %s\n", "", "wins", "rate",
                  "95% interval", "alive at end");
    out += line;
    // Prints one line of the table, reusing `line` from above. A negative `alive` leaves out the
    // last column; otherwise `of` must not be zero, since that column divides by it.
    auto row = [&](const std::string& name, int64_t wins, int64_t of, int64_t alive) {
        const Interval iv = Wilson(wins, of);
        const double rate = of > 0 ? static_cast<double>(wins) / static_cast<double>(of) : 0.0;
        std::snprintf(line, sizeof line, "  %-22s %10lld %8s   %7s - %7s", name.c_str(),
                      static_cast<long long>(wins), Percent(rate).c_str(), Percent(iv.lo).c_str(),
                      Percent(iv.hi).c_str());
        out += line;
        if (alive >= 0) {
            std::snprintf(line, sizeof line, "   %12s",
                          Percent(static_cast<double>(alive) / static_cast<double>(of)).c_str());
            out += line;
        }
        out += "\n";
    };
    // Camps are measured against all matches, unfinished ones included, whereas the role rows
    // below count only seats of finished matches.
    for (int c = 0; c < kCamps; ++c) row(std::string(CampName(c)), t.wins[c], t.matches, -1);
    for (int r = 1; r < kRoleSlots; ++r) {
        // Besides hiding roles that were not dealt, this guarantees a nonzero divisor for the
        // survival column.
        if (t.dealt[r] == 0) continue;
        std::string name(rules::RoleName(static_cast<rules::Role>(r)));
        // A role with two seats is counted twice per match: 1000 finished matches give it 2000
        // seats dealt, so its wins can exceed the number of matches.
        if (count[r] > 1) name += " (per seat)";
        row(name, t.roleWins[r], t.dealt[r], t.survived[r]);
    }
    return out;
}

}  // namespace sim
