#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/Log.h"
#include "replay/Record.h"
#include "replay/Rerun.h"
#include "rules/Deal.h"
#include "tests/replay/ReplayFixture.h"

using namespace replay;

namespace {

uint32_t Check(std::string_view b) {
    uint32_t h = 2166136261u;
    for (unsigned char c : b) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The bytes with one field changed and the check made right again, so what
// is refused is the field and not the check.
std::string Patched(std::string bytes, size_t at, uint8_t value) {
    bytes[at] = static_cast<char>(value);
    bytes.resize(bytes.size() - 4);
    const uint32_t c = Check(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(c >> (8 * i)));
    return bytes;
}

}  // namespace

TEST(Record, EveryFieldRoundTrips) {
    test::Played p = test::Play(7, 11);
    Record rec = p.record;
    rec.online = true;
    rec.masks = {0, 1, 2, 3, 250, 5, 6};
    rec.wishes = {0, 1, 0, 0, 9, 0, 0};
    rec.chat = {{0, 2, "hello"}, {61000, 255, "room line"}, {62000, 6, std::string(300, 'x')}};
    const auto back = Decode(Encode(rec), "t");
    ASSERT_TRUE(back);
    EXPECT_EQ(Encode(*back), Encode(rec));
    EXPECT_EQ(back->seed, 11u);
    EXPECT_EQ(back->stream, 3u);
    EXPECT_EQ(back->playedAt, 1700000000);
    EXPECT_TRUE(back->online);
    EXPECT_EQ(back->winner, p.steps.back().winner);
    EXPECT_EQ(back->nicks, rec.nicks);
    EXPECT_EQ(back->masks, rec.masks);
    EXPECT_EQ(back->wishes, rec.wishes);
    EXPECT_EQ(back->steps, rec.steps);
    ASSERT_EQ(back->presses.size(), rec.presses.size());
    EXPECT_EQ(back->chat.size(), 3u);
    EXPECT_EQ(back->chat[2].text, rec.chat[2].text);
    EXPECT_EQ(back->chat[1].ms, 61000u);
}

// A seat's wish is granted by a swap with a seat that did not wish for that
// role (one of two seats wishing for the same role gets it); without wishes the deal is the rules'
// own, draw for draw.
TEST(Record, TheDealGrantsWishes) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        rules::Random a(seed), b(seed);
        const std::vector<rules::Role> plain = rules::Deal(8, a);
        EXPECT_EQ(DealFor(8, b, {}), plain);
        rules::Random c(seed);
        // Seats 2 and 5 both ask for the Ghost: one of them gets it, and a
        // seat dealt what it asked for keeps it.
        const auto wished = DealFor(8, c, {0, 0, 1, 0, 0, 1, 0, 6});
        EXPECT_TRUE((wished[2] == rules::Role::Ghost) != (wished[5] == rules::Role::Ghost));
        if (plain[5] == rules::Role::Ghost) {
            EXPECT_EQ(wished[5], rules::Role::Ghost);
        }
        EXPECT_EQ(wished[7], rules::Role::Sorcerer);
        auto sorted = wished, pool = plain;
        std::sort(sorted.begin(), sorted.end());
        std::sort(pool.begin(), pool.end());
        EXPECT_EQ(sorted, pool) << "the same roles, only moved";
    }
}

// The heart of it: a record played again is the match, step for step, for
// every size of table and many deals.
TEST(Rerun, EqualsTheOriginalStepForStepForEveryTableSize) {
    for (int players = rules::kMinPlayers; players <= rules::kMaxSeats; ++players) {
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << players << " players, seed " << seed);
            test::Played p = test::Play(players, seed);
            ASSERT_EQ(p.steps.back().kind, rules::StepKind::Ended);
            ASSERT_GT(p.record.presses.size(), static_cast<size_t>(players));
            const auto rec = Decode(Encode(p.record), "t");
            ASSERT_TRUE(rec);
            const auto frames = Rerun(*rec);
            ASSERT_TRUE(frames);
            ASSERT_EQ(frames->size(), p.steps.size());
            for (size_t i = 0; i < p.steps.size(); ++i) {
                ASSERT_TRUE(test::Same((*frames)[i].step, p.steps[i])) << "step " << i;
                ASSERT_TRUE(test::Same((*frames)[i].state, p.states[i])) << "state " << i;
            }
            EXPECT_TRUE(test::Same(frames->back().after, p.end));
        }
    }
}

TEST(Record, DamagedRecordsAreRefusedWithOneLine) {
    const std::string good = Encode(test::Play(10, 5).record);
    ASSERT_TRUE(Decode(good, "good"));
    // Cut at every byte.
    for (size_t n = 0; n < good.size(); ++n) {
        engine::LogCapture log;
        ASSERT_FALSE(Decode(std::string_view(good).substr(0, n), "cut")) << "cut at " << n;
        ASSERT_EQ(log.Lines().size(), 1u) << "cut at " << n;
    }
    Record other = test::Play(4, 2).record;
    other.rulesVersion = kRulesVersion + 1;
    const size_t press0 = 4 + 2 + 2 + 8 + 8 + 8 + 3 + 4 * 4 + 4 + 4;  // 4 nicks of 2 bytes
    const std::string four = Encode(test::Play(4, 2).record);
    struct Case {
        const char* name;
        std::string bytes;
        const char* line;
    };
    const Case cases[] = {
        {"wrong magic", Patched(good, 0, 'X'), "failed on 'magic'"},
        {"other format", Patched(good, 4, kFormatVersion + 1), "failed on 'format'"},
        {"other rules", Encode(other), "failed on 'rules'"},
        {"a flipped byte", std::string(good).replace(40, 1, 1, '\x7f'), "failed on 'check'"},
        {"a byte too many", good + '\0', "failed on 'check'"},
        {"three players", Patched(four, 34, 3), "failed on 'players'"},
        {"a press on seat 4 of 4", Patched(four, press0 + 5, 4), "failed on 'press.seat'"},
        {"an unknown press", Patched(four, press0 + 4, 9), "failed on 'press.kind'"},
        {"an unknown winner", Patched(four, 33, 7), "failed on 'winner'"},
        {"nothing", "", "failed on 'magic'"},
        {"endless", Patched(four, press0 - 5, 0x7f), "failed on 'steps'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        EXPECT_FALSE(Decode(c.bytes, "damaged.qvr"));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains("replay: refused damaged.qvr")) << log.Lines()[0];
        EXPECT_TRUE(log.Contains(c.line)) << log.Lines()[0];
    }
}

// A record whose presses these rules would not take, or that ends otherwise
// than it says, is refused rather than shown as a different match.
TEST(Rerun, RefusesWhatTheseRulesWouldNotPlay) {
    const Record good = test::Play(6, 9).record;
    Record other = good;
    other.rulesVersion = kRulesVersion + 1;
    Record confirmTwice = good;
    confirmTwice.presses.insert(confirmTwice.presses.begin(), good.presses.front());
    Record otherWinner = good;
    otherWinner.winner =
        good.winner == rules::Winner::Good ? rules::Winner::Evil : rules::Winner::Good;
    Record tooLong = good;
    tooLong.steps += 1;
    for (const Record* r : {&other, &confirmTwice, &otherWinner, &tooLong}) {
        engine::LogCapture log;
        EXPECT_FALSE(Rerun(*r));
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    EXPECT_TRUE(Rerun(good));
}
