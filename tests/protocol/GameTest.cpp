/*
 * Pins the messages of a running match, plus the report and keep-alive messages, to their exact
 * layout. Small builders supply filled-in samples; ExpectAll sends them through encoding, decoding
 * and every possible cut, and further tests compare whole byte images or the field and reason of a
 * failed read. Several messages change shape with a value inside them, such as the tour of a Round
 * or the reason of a Dead, so they appear once for each shape under test, with only the matching
 * fields set.
 */
#include <gtest/gtest.h>

#include "Check.h"
#include "protocol/Game.h"
#include "protocol/KeepAlive.h"
#include "protocol/Report.h"

namespace {

namespace game = protocol::game;
namespace D = FTServerCore::Define;
using protocol::FPacket;
using prototest::ExpectAll;
using prototest::FailsOn;

// The values are mostly distinct, so two swapped fields would show. The nick has four characters
// but five bytes in UTF-8, which lets the wire image test tell a character count from a byte
// count.
game::UserIn SomeUserIn() {
    game::UserIn m;
    m.nick = "Özge";
    m.seat = 7;
    m.mask = 3;
    m.frame = 2;
    m.background = 5;
    m.tomb = 1;
    m.connected = true;
    m.level = 31;
    m.exp = 1200;
    m.levelExp = 4000;
    m.rank = 4;
    m.bestRole = D::ROLE_HEALER;
    m.winRatio = 512;
    m.nickQueue = 4242;
    m.gift = 255;
    m.moderator = true;
    m.showRank = 1;
    m.about = "hello";
    return m;
}

// Negative coins and winRatio check signed fields, and the empty about checks a string of length
// zero.
game::MyInfo SomeMyInfo() {
    game::MyInfo m;
    m.channel = "qv-ABC123";
    m.nick = "Anna";
    m.seat = 0;
    m.dead = true;
    m.coins = -5;
    m.winRatio = -1;
    m.about = "";
    return m;
}

// Sets what the rounds share; each caller then adds the fields that belong to its tour.
game::Round RoundOf(std::uint8_t tour) {
    game::Round m;
    m.tour = tour;
    m.countdown = 30;
    return m;
}

TEST(GameMessages, EveryLayoutRoundTripsAndEveryCutFails) {
    game::Round assigning = RoundOf(D::TOUR_ROLE_ASSIGNING);
    // The countdown goes back to 0 here and for the dark results, so the comparison also holds if
    // these tours do not send it.
    assigning.countdown = 0;
    // The list includes a negative number and the largest 32-bit signed value, so a narrower or
    // unsigned field would fail.
    assigning.chalices = {1, -2, 3, 4, 5, 6, 7, 8, 2147483647};
    game::Round assigned = RoundOf(D::TOUR_ROLE_ASSIGNED);
    assigned.role = D::ROLE_EROS;
    game::Round voted = RoundOf(D::TOUR_LEADER_VOTED);
    voted.leader = 9;
    game::Round dark = RoundOf(D::TOUR_DARK_VOTING);
    dark.role = D::ROLE_GHOST;
    game::Round bright = RoundOf(D::TOUR_BRIGHT_VOTING);
    bright.legendUsed = true;
    // count says how many defenders are named: 1 comes with the first only, 2 with both.
    game::Round one = RoundOf(D::TOUR_DEFEND_STARTING);
    one.count = 1;
    one.firstDefender = 4;
    game::Round two = RoundOf(D::TOUR_DEFEND_VOTING);
    two.count = 2;
    two.firstDefender = 4;
    two.secondDefender = 6;
    game::Round defend = RoundOf(D::TOUR_DEFEND_2);
    defend.defender = 6;
    game::Round quiet = RoundOf(D::TOUR_DARK_RESULTS);
    quiet.countdown = 0;

    game::Done won;
    won.winner = 1;
    won.countdown = 10;
    won.roles = {1, 9, 9, 7, 4};
    won.isWin = true;
    won.coins = 50;
    won.newLevel = 3;
    // Starts from the plain win and changes kind, which brings in the two ratings and the rank.
    // The called-off game below sets just a winner code and a countdown.
    game::Done ranked = won;
    ranked.kind = game::Done::kRanked;
    ranked.oldRating = 1000;
    ranked.newRating = 1016;
    ranked.rank = 2;
    game::Done off;
    off.winner = game::Done::kCalledOff;
    off.countdown = 3;

    game::Login refused;
    refused.result = D::FAILED;
    ExpectAll(SomeUserIn(), SomeMyInfo(), game::Login{.code = "XYZ", .roomType = 3, .voice = true},
              refused, game::UserOut{.seat = 9}, game::Start{}, RoundOf(D::TOUR_LEADER_SPEAKING),
              assigning, assigned, voted, dark, bright, one, two, defend, quiet);
    // For a legend's kill, lover is set only when count is 2. Reason 99 stands for a value with no
    // layout of its own here: no other field is set, and it must still survive the round trip.
    ExpectAll(
        game::Dead{.reason = D::DEAD_GHOST, .victim = 2, .duration = 4},
        game::Dead{.reason = D::DEAD_LEGEND, .victim = 2, .count = 1, .duration = 4},
        game::Dead{.reason = D::DEAD_LEGEND, .victim = 2, .count = 2, .lover = 5, .duration = 8},
        game::Dead{.reason = D::DEAD_UNHANG, .duration = 3}, game::Dead{.reason = 99},
        game::Alive{.seat = 1, .duration = 5}, game::ShowRole{.seat = 3, .role = 6},
        game::ShowTeam{.seat = 3, .role = 2}, won, ranked, off, game::Starting{.seconds = 0},
        game::Demons{.seat = 8}, game::Skip{.voter = 2}, game::ShowLove{.first = 1, .second = 2},
        game::VoteNew{.voter = 0, .target = 9}, game::RoleBlocked{},
        game::Emote{.seat = 4, .pack = 1, .emote = 7},
        game::Gift{.sender = 1, .target = 2, .gift = 3}, game::Coin{.coins = 123456});
    ExpectAll(game::VoteRequest{.target = 3, .option = 2}, game::SkipRequest{},
              game::LegendKillRequest{.target = 5}, game::ChaliceRequest{.chalice = 7},
              game::EmoteRequest{.pack = 2, .emote = 11}, game::GiftRequest{.target = 6, .gift = 1},
              game::KickRequest{.nick = "Troll", .number = 77},
              protocol::report::Report{.seat = 4, .causes = {true, false, false, false, true}},
              protocol::keepalive::KeepAlive{});
}

// The layouts the peers speak, byte for byte: a change here is a change of
// the protocol, not a refactor.
TEST(GameMessages, WireImagesAreTheOnesThePeersSpeak) {
    using Bytes = std::vector<std::uint8_t>;
    // Category 5, sub-code 9, then target and option in one byte each.
    EXPECT_EQ(protocol::Encode(game::VoteRequest{.target = 3, .option = 2}).PayloadBytes(),
              (Bytes{5, 9, 3, 2}));
    // The reason is a literal 3, so the image is tied to the number on the wire and not to a
    // constant that could move.
    EXPECT_EQ(protocol::Encode(
                  game::Dead{.reason = 3, .victim = 2, .count = 2, .lover = 5, .duration = 8})
                  .PayloadBytes(),
              (Bytes{5, 6, 3, 2, 2, 5, 8}));
    // A report has no sub-code: the seat follows the category directly, then one byte for each of
    // six causes. The four causes not given are written as 0.
    EXPECT_EQ(protocol::Encode(protocol::report::Report{.seat = 4, .causes = {false, true}})
                  .PayloadBytes(),
              (Bytes{8, 4, 0, 1, 0, 0, 0, 0}));
    // The category byte is the whole message.
    EXPECT_EQ(protocol::Encode(protocol::keepalive::KeepAlive{}).PayloadBytes(), (Bytes{254}));
    // This nick has a one-byte length, unlike the two-byte one in UserIn, and the number takes
    // four bytes, low byte first.
    EXPECT_EQ(protocol::Encode(game::KickRequest{.nick = "ab", .number = 1}).PayloadBytes(),
              (Bytes{5, 24, 2, 'a', 'b', 1, 0, 0, 0}));
    const Bytes userIn = protocol::Encode(SomeUserIn()).PayloadBytes();
    // str16 nick of four characters, then the seat.
    ASSERT_GT(userIn.size(), 9u);
    // Index 2 is the low byte of the length. Four one-byte characters fill indexes 4 to 7, so the
    // seat is at 8; a length counted in UTF-8 bytes would give 5 and move the seat.
    EXPECT_EQ(userIn[2], 4);
    EXPECT_EQ(userIn[8], 7);
}

TEST(GameMessages, ACutNamesTheFieldItStoppedOn) {
    const game::UserIn u = SomeUserIn();
    // category, sub-code, Int16 length 4, four characters, seat: the mask is next.
    EXPECT_EQ(FailsOn(u, 9), "mask");
    // Two bytes hold just the category and sub-code, so the nick is the first field missing; with
    // one byte the read stops at the sub-code.
    EXPECT_EQ(FailsOn(u, 2), "nick");
    EXPECT_EQ(FailsOn(u, 1), "sub-code");
    game::Done ranked;
    ranked.kind = game::Done::kRanked;
    const std::size_t size = protocol::Encode(ranked).PayloadBytes().size();
    // rank comes last, so losing one byte stops there, while losing five reaches back into
    // newRating.
    EXPECT_EQ(FailsOn(ranked, size - 1), "rank");
    EXPECT_EQ(FailsOn(ranked, size - 5), "newRating");
}

TEST(GameMessages, ProtocolLevelRangesFailOnTheirField) {
    // Decodes handmade bytes as the type of m and returns the field and reason of the failure, or
    // "read" if there was none.
    auto readAs = [](auto m, std::vector<std::uint8_t> bytes) -> std::string {
        FPacket in(std::move(bytes));
        try {
            protocol::Decode<decltype(m)>(in);
        } catch (const protocol::ReadError& e) {
            return std::string(e.field()) + ": " + e.reason();
        }
        return "read";
    };
    // Seats run from 0 to 9, so 10 is the first value refused.
    EXPECT_EQ(readAs(game::UserOut{}, {5, 3, 10}), "seat: not a seat");
    EXPECT_EQ(readAs(game::VoteNew{}, {5, 17, 1, 255}), "target: not a seat");
    // The count of 2 makes the decoder expect a lover, and the 10 in that place is refused.
    EXPECT_EQ(readAs(game::Dead{}, {5, 6, 3, 1, 2, 10, 4}), "lover: not a seat");
    // Eleven roles for ten seats, with the bytes there to read them.
    std::vector<std::uint8_t> done = {5, 12, 1, 5, 11};
    // Adds 45 bytes, enough for the eleven roles and what follows, so the seat limit has to catch
    // the count and not a lack of data.
    done.resize(done.size() + 11 + 1 + 32 + 1, 1);
    EXPECT_EQ(readAs(game::Done{}, done), "count: more roles than seats");
    // Nine roles fit the seats but only two bytes follow, so the same field fails for the other
    // reason.
    EXPECT_EQ(readAs(game::Done{}, {5, 12, 1, 5, 9, 1, 1}), "count: count larger than the message");
    // UserOut has sub-code 3; a 4 in the same category is refused before the seat is read.
    EXPECT_EQ(readAs(game::UserOut{}, {5, 4, 1}), "sub-code: another message");
    EXPECT_EQ(readAs(protocol::report::Report{}, {8, 12, 1, 1, 1, 1, 1, 1}), "seat: not a seat");
    // A negative string length is a failed read, not a huge one.
    EXPECT_EQ(readAs(game::KickRequest{}, {5, 24, 200, 'a'}), "nick: message too short");
    // FF FF is -1 as a signed two-byte length, reported with a reason of its own, whereas the
    // one-byte length above counts as a message too short.
    EXPECT_EQ(readAs(game::MyInfo{}, {5, 0, 0xFF, 0xFF}), "channel: negative length");
}

TEST(GameMessages, ReportFlagsFollowTheCauseOrder) {
    protocol::report::Report r{.seat = 1, .causes = {true, false, false, false, false, true}};
    // Each cause sets the bit of its index: index 0 gives 1 and index 5 gives 32, together 33.
    EXPECT_EQ(r.Flags(), 1 | 32);
    EXPECT_EQ(protocol::report::Report{}.Flags(), 0);
}

}  // namespace
