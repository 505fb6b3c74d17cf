// Whole matches with bots at every seat: how fast the rules can be played
// through, which is what lets a server run many matches and the tests
// simulate thousands.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "rules/Bot.h"
#include "rules/Match.h"

namespace {

rules::Winner PlayOne(int players, uint64_t seed) {
    rules::Match match(seed);
    for (int i = 0; i < players; ++i) match.AddPlayer("P" + std::to_string(i));
    match.Start();
    rules::Bot bot(seed ^ 0x9e3779b97f4a7c15ULL);
    return bot.PlayOut(match);
}

void BM_WholeMatch(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    uint64_t seed = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlayOne(players, seed++));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_WholeMatch)->Arg(10)->Arg(4);

}  // namespace
