// Parse plus dispatch of one seating message, the busiest message of a match
// start: ten of them arrive at once and each is read field by field.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "protocol/Game.h"
#include "protocol/Table.h"

// Every allocation of the program is counted, so that a benchmark can report
// how many one message costs: reading it should allocate only its own strings
// (none when they fit in place).
namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// The replacement pair is malloc and free; g++ cannot see that new above is
// that same malloc once it inlines both into one caller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

namespace game = protocol::game;

struct Seats {
    int seated = 0;
    int lastSeat = -1;
};

std::vector<std::uint8_t> UserInPayload(const std::string& about) {
    game::UserIn m;
    m.nick = "Anna";
    m.seat = 4;
    m.level = 31;
    m.nickQueue = 4242;
    m.about = about;
    return protocol::Encode(m).PayloadBytes();
}

void ParseAndDispatch(benchmark::State& state, const std::string& about) {
    protocol::Table<Seats> table("game");
    table.On<game::UserIn>([](Seats& s, const game::UserIn& m) {
        ++s.seated;
        s.lastSeat = m.seat;
    });
    const std::vector<std::uint8_t> payload = UserInPayload(about);
    protocol::FPacket p{std::vector<std::uint8_t>(payload)};
    Seats seats;
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        p.iOffset = 1;  // the category byte was read by the caller
        benchmark::DoNotOptimize(table.Dispatch(seats, p));
    }
    state.counters["allocs/msg"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) /
                           static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(seats.lastSeat);
}

// The typical message: a seating with short texts, kept inside the strings,
// so no allocation at all.
void BM_ParseTypicalMessage(benchmark::State& state) {
    ParseAndDispatch(state, "hello there");
}
BENCHMARK(BM_ParseTypicalMessage);

// An about text with letters beyond ASCII, too long to sit in place: its one
// allocation is the only one.
void BM_UserInParseAndDispatchLongAbout(benchmark::State& state) {
    ParseAndDispatch(state, "J\u00f6rg, always the last one to vote, never the first to leave");
}
BENCHMARK(BM_UserInParseAndDispatchLongAbout);

void BM_UserInWrite(benchmark::State& state) {
    protocol::FPacket in{UserInPayload("hello there")};
    const game::UserIn m = protocol::Decode<game::UserIn>(in);
    for (auto _ : state) benchmark::DoNotOptimize(protocol::Encode(m));
}
BENCHMARK(BM_UserInWrite);

}  // namespace
