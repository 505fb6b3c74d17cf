// Transport costs: building, framing and parsing the messages the client sends
// and receives most, and framing a burst of received bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/Define.h"
#include "net/FPacket.h"
#include "net/FrameReader.h"

using FTServerCore::FPacket;
using FTServerCore::FrameReader;
using FTServerCore::Guid;
namespace D = FTServerCore::Define;

namespace {

// Sign in: FT_LOGIN, LOGIN_SIGNIN; id; hash; device id; empty text; model; OS.
FPacket BuildSignIn() {
    FPacket p(FPacket::PacketSize);
    p.AddByte(D::FT_LOGIN);
    p.AddByte(D::LOGIN_SIGNIN);
    p.AddStr16("9b2e4f1c-37a0-4d5e-8f61-0c2b3a4d5e6f");
    p.AddStr16("5f4dcc3b5aa765d61d8327deb882cf99");
    p.AddStr16("2c6f1e8a9d7b4c3e");
    // An empty text is still a field of the message and has to be written, or the ones after it
    // would move up a place.
    p.AddStr16("");
    p.AddStr16("Desktop x86_64");
    p.AddStr16("Linux 6.1 Debian 12");
    return p;
}

// A profile-like lobby message: category, sub-code, GUID, nick, balances,
// level, a few item bytes and an about text with non-ASCII characters.
std::vector<std::uint8_t> TypicalLobbyPayload() {
    FPacket p(FPacket::PacketSize);
    p.AddByte(D::FT_LOBBY);
    p.AddByte(D::LOBBY_MYINFO);
    p.AddGuid(*Guid::Parse("9b2e4f1c-37a0-4d5e-8f61-0c2b3a4d5e6f"));
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "a" after \xA7 would become part of the escape.
    p.AddStr16(
        "Kara\xC3\xA7"
        "ay\xC4\xB1r");
    p.AddInt32(125000);
    p.AddInt32(340);
    p.AddInt16(42);
    p.AddInt32(9876);
    // These six bytes, 0 to 5, are what BM_ParseTypicalMessage reads into its items array. The two
    // must change together.
    for (std::uint8_t i = 0; i < 6; ++i) p.AddByte(i);
    p.AddStr16("Gece yar\xC4\xB1s\xC4\xB1 oynar\xC4\xB1m, sabah uyur\xC3\xBCm.");
    p.AddSingle(0.75f);
    return p.PayloadBytes();
}

void BM_BuildSignIn(benchmark::State& state) {
    for (auto _ : state) {
        // The packet is built anew in each pass, so the cost of creating its buffer is part of the
        // result.
        FPacket p = BuildSignIn();
        benchmark::DoNotOptimize(p.Packet.data());
    }
}
BENCHMARK(BM_BuildSignIn);

void BM_FrameSignIn(benchmark::State& state) {
    // The packet is built once, outside the loop, and is const, so each pass frames the same bytes
    // and only Packet4Socket is timed.
    const FPacket p = BuildSignIn();
    for (auto _ : state) {
        auto wire = p.Packet4Socket();
        benchmark::DoNotOptimize(wire.data());
    }
    state.SetBytesProcessed(state.iterations() * (p.iOffset + 6));
}
BENCHMARK(BM_FrameSignIn);

// With a payload of just four bytes, the result mainly shows the fixed cost of creating a packet
// and framing it.
void BM_BuildAndFrameVote(benchmark::State& state) {
    for (auto _ : state) {
        FPacket p(FPacket::PacketSize);
        p.AddByte(D::FT_GAME);
        p.AddByte(D::GAME_VOTE);
        p.AddByte(3);
        p.AddByte(0);
        auto wire = p.Packet4Socket();
        benchmark::DoNotOptimize(wire.data());
    }
}
BENCHMARK(BM_BuildAndFrameVote);

// A burst of received frames (the lobby's post-sign-in data) cut into
// recv-sized chunks and framed back into payloads.
void BM_FrameReaderBurst(benchmark::State& state) {
    const auto frames = static_cast<int>(state.range(0));
    const auto payload = TypicalLobbyPayload();
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < frames; ++i) {
        // The packet takes over the vector it is given, so it gets a copy and the payload remains
        // for the next frame.
        FPacket p{std::vector<std::uint8_t>(payload)};
        // The contents came in as finished bytes and not through Add calls, so the write position
        // is set to their end by hand before framing.
        p.iOffset = static_cast<std::int32_t>(payload.size());
        const auto f = p.Packet4Socket();
        stream.insert(stream.end(), f.begin(), f.end());
    }
    constexpr std::size_t kChunk = 4096;
    for (auto _ : state) {
        FrameReader r;
        std::size_t got = 0;
        // Chunks are cut without regard to frame borders, so a frame may be spread over two Feed
        // calls. A stream of 10000 bytes would arrive as 4096, 4096 and 1808.
        for (std::size_t pos = 0; pos < stream.size(); pos += kChunk) {
            const std::size_t n = std::min(kChunk, stream.size() - pos);
            r.Feed(std::span<const std::uint8_t>(stream.data() + pos, n));
            // Draining after every chunk leaves at most an unfinished frame in the reader, which
            // the next Feed completes.
            while (auto m = r.Next()) {
                FPacket packet(std::move(*m));
                // The sum gives the loop a result that depends on every payload, so the work
                // cannot be optimised away.
                got += packet.Packet.size();
            }
        }
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_FrameReaderBurst)->Arg(16)->Arg(256)->Arg(4096);

void BM_ParseTypicalMessage(benchmark::State& state) {
    FPacket p(TypicalLobbyPayload());
    for (auto _ : state) {
        // The same packet is read in every pass, so the position goes back to the start. The reads
        // below must follow the order and widths in which TypicalLobbyPayload wrote the fields,
        // because each one begins where the last ended.
        p.ResetOffset();
        const auto category = p.ReadByte();
        const auto sub = p.ReadByte();
        const Guid id = p.ReadGuid();
        std::string nick = p.ReadStr16();
        const auto coin = p.ReadInt32();
        const auto gem = p.ReadInt32();
        const auto level = p.ReadInt16();
        const auto exp = p.ReadInt32();
        std::uint8_t items[6];
        for (auto& b : items) b = p.ReadByte();
        std::string about = p.ReadStr16();
        const float f = p.ReadSingle();
        // Adding the numbers into one value makes the compiler keep those reads. The GUID and the
        // two strings are handed over separately below.
        benchmark::DoNotOptimize(category + sub + coin + gem + level + exp + items[5] + f);
        benchmark::DoNotOptimize(id.bytes.data());
        benchmark::DoNotOptimize(nick.data());
        benchmark::DoNotOptimize(about.data());
    }
}
BENCHMARK(BM_ParseTypicalMessage);

// Times the round trip of a GUID to text and back, so the figure covers both directions together.
void BM_GuidText(benchmark::State& state) {
    const Guid g = *Guid::Parse("9b2e4f1c-37a0-4d5e-8f61-0c2b3a4d5e6f");
    for (auto _ : state) {
        auto s = g.ToString();
        auto back = Guid::Parse(s);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_GuidText);

}  // namespace
