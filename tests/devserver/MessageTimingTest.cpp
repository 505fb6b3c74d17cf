// What the seats are told lasts as long as the server waits for it, at any
// --speed: a death's second half never lands on the message after it, the
// winner's included.
#include "VirtualClock.h"

namespace devtest {
namespace {

using DevServerTimers = VirtualClockFixture;

// Messages that change the central message of the match screen.
bool Central(const Bytes& m) {
    if (m.size() < 2 || m[0] != D::FT_GAME) return false;
    switch (m[1]) {
        case D::GAME_ROUND:
        case D::GAME_DEAD:
        case D::GAME_ALIVE:
        case D::GAME_DONE:
        case D::GAME_STARTING:
            return true;
        default:
            return false;
    }
}

// The seconds a death or revival plays for (its second half and the
// restored message come inside them); -1 for anything else.
int Duration(const Bytes& m) {
    if (m.size() < 2 || m[0] != D::FT_GAME) return -1;
    FPacket p{Bytes(m)};
    if (m[1] == D::GAME_DEAD) return protocol::Decode<game::Dead>(p).duration;
    if (m[1] == D::GAME_ALIVE) return protocol::Decode<game::Alive>(p).duration;
    return -1;
}

TEST_F(DevServerTimers, ATimedMessageHasPlayedOutBeforeTheNextOneAtAnySpeed) {
    // 8: durations still last whole seconds; 1000: they shrink to nothing.
    for (const double speed : {8.0, 1000.0}) {
        SCOPED_TRACE(speed);
        auto o = Virtual();
        o.speed = speed;
        StartVirtual(o);
        seen.clear();
        const Creds creds = Register(speed < 100 ? "tim1" : "tim2");
        DevClient game;
        const int seat =
            SitDown(game, AskRoom(creds, protocol::Encode(room::NormalRequest{})), creds);
        ASSERT_GE(seat, 0);
        // One step is a thousandth of a match second: every timer falls on a step.
        const auto step = static_cast<std::int64_t>(1000 / speed);
        ASSERT_TRUE(StepUntil(game, seat, D::GAME_DONE, step, 20000));

        int timed = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const int d = Duration(seen[i].second);
            if (d < 0) continue;
            ++timed;
            const std::int64_t ends = seen[i].first + 1000LL * d;
            for (std::size_t j = i + 1; j < seen.size(); ++j) {
                if (!Central(seen[j].second)) continue;
                EXPECT_GE(seen[j].first, ends)
                    << "message " << int(seen[j].second[1]) << " came " << ends - seen[j].first
                    << " ms before the end of message " << int(seen[i].second[1]) << " told " << d
                    << " s";
                break;
            }
        }
        EXPECT_GT(timed, 0) << "the match had a death to tell";
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().second[1], D::GAME_DONE) << "the winner message comes last";
    }
}

}  // namespace
}  // namespace devtest
