// Parse plus dispatch of one seating message, the busiest message of a match
// start: ten of them arrive at once and each is read field by field.
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/Game.h"
#include "protocol/Table.h"

namespace {

namespace game = protocol::game;

struct Seats {
    int seated = 0;
    int lastSeat = -1;
};

std::vector<std::uint8_t> UserInPayload() {
    game::UserIn m;
    m.nick = "Anna";
    m.seat = 4;
    m.level = 31;
    m.nickQueue = 4242;
    m.about = "hello there";
    return protocol::Encode(m)._Packet();
}

void BM_UserInParseAndDispatch(benchmark::State& state) {
    protocol::Table<Seats> table("game");
    table.On<game::UserIn>([](Seats& s, const game::UserIn& m) {
        ++s.seated;
        s.lastSeat = m.seat;
    });
    const std::vector<std::uint8_t> payload = UserInPayload();
    protocol::FPacket p{std::vector<std::uint8_t>(payload)};
    Seats seats;
    for (auto _ : state) {
        p.iOffset = 1;  // the category byte was read by the caller
        benchmark::DoNotOptimize(table.Dispatch(seats, p));
    }
    benchmark::DoNotOptimize(seats.lastSeat);
}
BENCHMARK(BM_UserInParseAndDispatch);

void BM_UserInWrite(benchmark::State& state) {
    protocol::FPacket in{UserInPayload()};
    const game::UserIn m = protocol::Decode<game::UserIn>(in);
    for (auto _ : state) benchmark::DoNotOptimize(protocol::Encode(m));
}
BENCHMARK(BM_UserInWrite);

}  // namespace
