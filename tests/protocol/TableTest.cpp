/*
 * Feeds protocol::Table raw and encoded payloads and checks what comes back: the Outcome, the
 * calls the handlers recorded and the text of each drop line. The table picks a handler by the
 * sub-code after the category byte, runs it on the context passed to Dispatch, and turns a read
 * failure inside it into a dropped Outcome. A category set up with Only skips the sub-code step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Game.h"
#include "protocol/Report.h"
#include "protocol/Table.h"

namespace {

namespace game = protocol::game;
using protocol::FPacket;
using protocol::Outcome;

// The handlers' context: Dispatch passes it by reference, so one const table can serve many of
// them.
struct Seen {
    std::vector<game::UserIn> seated;
    std::vector<int> raw;
    std::vector<std::string> drops;
};

protocol::Table<Seen> MakeTable() {
    protocol::Table<Seen> t("game");
    // On hands its handler a decoded message, while Set below hands over the Reader and leaves the
    // reading to the handler.
    t.On<game::UserIn>([](Seen& s, const game::UserIn& m) { s.seated.push_back(m); });
    t.Set(game::Coin::sub, [](Seen& s, protocol::Reader& r) { s.raw.push_back(r.Int32("coins")); });
    t.SetSink([](Seen& s, std::string_view line, const Outcome&) { s.drops.emplace_back(line); });
    return t;
}

// A payload as the table gets it: the category byte already read.
FPacket Received(std::vector<std::uint8_t> bytes) {
    FPacket p(std::move(bytes));
    // At offset 0 the category byte itself would be read as the sub-code.
    p.iOffset = 1;
    return p;
}

TEST(ProtocolTable, HandlersGetTheirMessageAndUnknownSubCodesAreIgnoredQuietly) {
    const auto t = MakeTable();
    Seen s;
    game::UserIn u;
    u.nick = "Anna";
    u.seat = 3;
    FPacket in = Received(protocol::Encode(u).PayloadBytes());
    EXPECT_TRUE(t.Dispatch(s, in).Handled());
    ASSERT_EQ(s.seated.size(), 1u);
    EXPECT_TRUE(s.seated[0] == u);

    FPacket coin = Received(protocol::Encode(game::Coin{.coins = 9}).PayloadBytes());
    EXPECT_TRUE(t.Dispatch(s, coin).Handled());
    EXPECT_EQ(s.raw, std::vector<int>{9});

    FPacket unknown = Received({5, 200, 1, 2, 3});
    const Outcome o = t.Dispatch(s, unknown);
    EXPECT_TRUE(o.Ignored());
    EXPECT_EQ(o.sub, 200);
    EXPECT_TRUE(s.drops.empty());
}

TEST(ProtocolTable, AMalformedMessageIsDroppedWithOneLineNamingItsField) {
    const auto t = MakeTable();
    Seen s;
    // After category 5 and sub-code 2 come the text length (4, 0), the four letters and seat 3.
    // The bytes end there, so the next field, "mask", fails and the handler is not called.
    FPacket cut = Received({5, 2, 4, 0, 'A', 'n', 'n', 'a', 3});
    const Outcome o = t.Dispatch(s, cut);
    EXPECT_TRUE(o.Dropped());
    EXPECT_STREQ(o.field, "mask");
    EXPECT_TRUE(s.seated.empty());

    FPacket badSeat = Received({5, 23, 1});
    t.Dispatch(s, badSeat);
    // With nothing after the category byte there is no sub-code: sub is -1 and the line prints
    // "(none)".
    FPacket empty = Received({5});
    EXPECT_EQ(t.Dispatch(s, empty).sub, -1);
    EXPECT_EQ(s.drops,
              (std::vector<std::string>{"dropped game message 2: failed on 'mask'",
                                        "dropped game message 23: failed on 'coins'",
                                        "dropped game message (none): failed on 'sub-code'"}));
}

TEST(ProtocolTable, AHandlerThatReadsPastTheEndItselfIsCaughtInTheSamePlace) {
    protocol::Table<Seen> t("lobby");
    // Reading from the packet directly gives the Reader no field name, hence '(unnamed)' in the
    // line. One byte is left where eight are needed.
    t.Set(5, [](Seen&, protocol::Reader& r) { r.packet().ReadInt64(); });
    // Static, so the lambda can use it without a capture.
    static std::vector<std::string> lines;
    protocol::SetLogSink([](std::string_view line) { lines.emplace_back(line); });
    Seen s;
    FPacket in = Received({2, 5, 1});
    EXPECT_TRUE(t.Dispatch(s, in).Dropped());
    // Later tests would otherwise still log into lines.
    protocol::SetLogSink(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"dropped lobby message 5: failed on '(unnamed)'"});
}

// A dropped message names the message its handler was set for, so that a
// peer can log it; a refusal a handler throws is dropped in the same place.
TEST(ProtocolTable, DropsNameTheMessageAndAHandlersRefusalIsDroppedToo) {
    auto t = MakeTable();
    t.On<game::GiftRequest>([](Seen&, const game::GiftRequest& m) {
        if (m.gift > 3) protocol::Reader::Fail("gift", "no such gift");
    });
    Seen s;
    // This payload decodes in full; the failure comes from the handler.
    FPacket refused = Received({5, game::GiftRequest::sub, 1, 9});
    const Outcome o = t.Dispatch(s, refused);
    EXPECT_TRUE(o.Dropped());
    EXPECT_STREQ(o.message, "GAME_GIFT");
    EXPECT_STREQ(o.field, "gift");
    EXPECT_STREQ(o.reason, "no such gift");
    // Coin was registered with Set, which knows no message name, so message is null.
    FPacket raw = Received({5, game::Coin::sub});
    EXPECT_EQ(t.Dispatch(s, raw).message, nullptr);
}

// A category without sub-codes is one message: every payload is read as it.
TEST(ProtocolTable, ACategoryOfOneMessageReadsNoSubCode) {
    struct Reports {
        std::vector<int> seats;
    };
    protocol::Table<Reports> t("report");
    t.Only<protocol::report::Report>(
        [](Reports& r, const protocol::report::Report& m) { r.seats.push_back(m.seat); });
    Reports seen;
    // The 3 after the category byte is already the seat.
    FPacket good = Received({7, 3, 1, 0, 0, 0, 0, 0});
    EXPECT_TRUE(t.Dispatch(seen, good).Handled());
    FPacket cut = Received({7, 3, 1});
    const Outcome o = t.Dispatch(seen, cut);
    EXPECT_TRUE(o.Dropped());
    EXPECT_EQ(o.sub, -1);
    EXPECT_STREQ(o.message, "FT_REPORT");
    EXPECT_EQ(seen.seats, std::vector<int>{3});
}

}  // namespace
