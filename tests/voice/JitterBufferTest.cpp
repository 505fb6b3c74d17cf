#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "voice/JitterBuffer.h"

using voice::JitterBuffer;

namespace {

// A packet's bytes name its number, so what played says which packet it was.
voice::VoicePacket Packet(uint64_t seq, bool last = false) {
    return {seq, {uint8_t(seq & 0xff), uint8_t((seq >> 8) & 0xff)}, last};
}

std::string Name(const JitterBuffer::Frame& f) {
    const auto num = [&] { return std::to_string(f.opus[0] | (f.opus[1] << 8)); };
    switch (f.kind) {
        case JitterBuffer::Kind::Silence:
            return "S";
        case JitterBuffer::Kind::Packet:
            return num();
        case JitterBuffer::Kind::Lost:
            return f.opus.empty() ? "L" : "L" + num();
    }
    return "?";
}

// One tick: these packets arrive (a trailing '!' marks the end of a spurt),
// then the mixer pulls a frame.
struct Tick {
    std::vector<std::string> arrive;
};

struct Case {
    const char* name;
    std::vector<Tick> ticks;
    std::string played;  // what each tick's pull gave
};

std::string Play(JitterBuffer& jb, const std::vector<Tick>& ticks) {
    std::string out;
    double now = 0;
    for (const Tick& t : ticks) {
        for (const std::string& a : t.arrive) {
            const bool last = !a.empty() && a.back() == '!';
            jb.Push(Packet(std::stoull(a), last), now);
        }
        if (!out.empty()) out += ' ';
        out += Name(jb.Pull(now));
        now += voice::kFrameSeconds;
    }
    return out;
}

// " x x x": n times x, each after a space.
std::string Rep(const std::string& x, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += " " + x;
    return out;
}

std::vector<Tick> Quiet(int n) {
    return std::vector<Tick>(static_cast<size_t>(n));
}

std::vector<Tick> Join(std::vector<std::vector<Tick>> parts) {
    std::vector<Tick> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(JitterBuffer, PlaysEachTickFromWhatArrived) {
    const std::vector<Case> cases = {
        {"in order", {{{"0"}}, {{"1"}}, {{"2"}}, {{"3!"}}, {}, {}}, "S 0 1 2 3 S"},
        {"reordered", {{{"1"}}, {{"0"}}, {{"3"}}, {{"2"}}, {{"4!"}}, {}, {}}, "S 0 1 2 3 4 S"},
        {"duplicated",
         {{{"0", "0"}}, {{"1", "0"}}, {{"1", "2"}}, {{"2", "1", "3!"}}, {}, {}},
         "S 0 1 2 3 S"},
        // The lost frame is rebuilt from the packet after it, already here.
        {"lost", {{{"0"}}, {{"1"}}, {}, {{"3"}}, {{"4!"}}, {}, {}}, "S 0 1 L3 3 4 S"},
        // Too late to play: dropped, and the buffer holds a frame more back.
        {"late", {{{"0"}}, {{"1"}}, {}, {}, {{"2", "3"}}, {{"4!"}}, {}, {}}, "S 0 1 L L 3 4 S"},
        // A short spurt plays as soon as its end is here.
        {"one frame spurt", {{{"7!"}}, {}}, "7 S"},
        // Far from the playing position: a new stream, started from there.
        {"sequence jump",
         {{{"0"}}, {{"1"}}, {{"1000"}}, {{"1001"}}, {{"1002!"}}, {}, {}},
         "S 0 S 1000 1001 1002 S"},
        {"sender started again",
         {{{"500"}}, {{"501"}}, {{"3"}}, {{"4!"}}, {}, {}},
         "S 500 S 3 4 S"},
        // Between spurts silence; a straggler of the last one starts nothing.
        {"silence then a new spurt",
         Join({{{{"0"}}, {{"1!"}}},
               Quiet(2),
               {{{"1"}}},
               Quiet(40),
               {{{"300"}}, {{"301!"}}, {}, {}}}),
         "S 0 1" + Rep("S", 1 + 1 + 40 + 1) + " 300 301 S"},
        // Without its end mark the spurt is concealed a while, then given up.
        {"end mark lost", Join({{{{"0"}}, {{"1"}}}, Quiet(12), {{{"40"}}, {{"41!"}}, {}, {}}}),
         "S 0 1" + Rep("L", JitterBuffer::kGiveUpFrames) + " S S 40 41 S"},
    };
    for (const Case& c : cases) {
        JitterBuffer jb;
        EXPECT_EQ(Play(jb, c.ticks), c.played) << c.name;
    }
}

TEST(JitterBuffer, CountsWhatItDropped) {
    JitterBuffer jb;
    Play(jb, {{{"0"}}, {{"1", "0"}}, {}, {}, {{"2", "3!"}}, {}});
    EXPECT_EQ(jb.stats().duplicates, 1);
    EXPECT_EQ(jb.stats().late, 1);
    EXPECT_EQ(jb.stats().concealed, 2);  // the lost frame, the frame held back
    EXPECT_EQ(jb.stats().played, 3);
}

TEST(JitterBuffer, AFloodStaysWithinItsBound) {
    JitterBuffer jb;
    for (uint64_t s = 0; s < 1000; ++s) {
        jb.Push(Packet(s), 0);
        ASSERT_LE(jb.Held(), size_t(JitterBuffer::kMaxHeld));
    }
    // Play goes on close behind the newest.
    const int played = std::stoi(Name(jb.Pull(0)));
    EXPECT_GE(played, 1000 - JitterBuffer::kMaxHeld);
    EXPECT_LE(played, 1000 - JitterBuffer::kMinDepth);
    // Numbers from all over the range: each far one starts afresh, none piles up.
    uint64_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        jb.Push(Packet(x >> 40), i * 0.001);
        ASSERT_LE(jb.Held(), size_t(JitterBuffer::kMaxHeld));
        if (i % 20 == 0) jb.Pull(i * 0.001);
    }
}

TEST(JitterBuffer, DepthGrowsWithLatePacketsAndShrinksWhenCalm) {
    JitterBuffer jb;
    double now = 0;
    uint64_t seq = 0;
    // Every fifth packet turns up four ticks after its neighbours: the first
    // few miss their turn, then the buffer holds enough back for them.
    std::map<int, uint64_t> delayed;
    int lateWhenStarted = -1;
    for (int t = 0; t < 200; ++t) {
        if (seq % 5 == 1) {
            delayed[t + 4] = seq;
        } else {
            jb.Push(Packet(seq), now);
        }
        ++seq;
        if (auto it = delayed.find(t); it != delayed.end()) jb.Push(Packet(it->second), now);
        jb.Pull(now);
        now += voice::kFrameSeconds;
        ASSERT_LE(jb.Depth(), JitterBuffer::kMaxDepth);
        if (t == 100) lateWhenStarted = jb.stats().late;
    }
    EXPECT_GT(jb.Depth(), JitterBuffer::kMinDepth);
    EXPECT_GT(lateWhenStarted, 0);
    EXPECT_EQ(jb.stats().late, lateWhenStarted);  // none since it adapted
    // Then a clean stream for a while: the depth comes back down, not below.
    for (int i = 0; i < JitterBuffer::kCalmFrames * (JitterBuffer::kMaxDepth + 1); ++i) {
        jb.Push(Packet(seq++), now);
        jb.Pull(now);
        now += voice::kFrameSeconds;
    }
    EXPECT_EQ(jb.Depth(), JitterBuffer::kMinDepth);
    EXPECT_TRUE(jb.Playing());
}
