/*
 * Checks the packet buffer that builds and parses game messages, byte for byte. One cursor,
 * iOffset, serves both directions: the Add calls write at it and grow the buffer, the Read calls
 * take from it and throw PacketError when too little is left. A round trip therefore takes the
 * payload out of the writing packet and wraps it in a second one, whose cursor starts at 0. The
 * fields carry no type tags, so reads must follow the order of the writes. The remaining tests
 * cover framing, the text form of Guid, and when bytes are moved or copied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "net/FPacket.h"

using FTServerCore::FPacket;
using FTServerCore::Guid;
using FTServerCore::PacketError;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The const reference selects the copying form of PayloadBytes, so the packet keeps its buffer and
// its cursor can still be checked afterwards.
Bytes Written(const FPacket& p) {
    return p.PayloadBytes();
}

}  // namespace

TEST(FPacket, FreshMessageHasPacketSizeCapacity) {
    FPacket p(FPacket::PacketSize);
    EXPECT_EQ(p.Packet.size(), 128u);
    EXPECT_EQ(p.iOffset, 0);
    EXPECT_EQ(p.basebuffsize, 128);
    FPacket d;
    EXPECT_EQ(d.Packet.size(), 128u);
}

// The end markers are the start markers swapped: a frame opens with AA 55 and closes with 55 AA.
TEST(FPacket, Constants) {
    EXPECT_EQ(FPacket::PacketSize, 128);
    EXPECT_EQ(FPacket::PACKET_START1, 0xAA);
    EXPECT_EQ(FPacket::PACKET_START2, 0x55);
    EXPECT_EQ(FPacket::PACKET_END1, 0x55);
    EXPECT_EQ(FPacket::PACKET_END2, 0xAA);
}

// The codec edge cases, one row each: what is built and what must come out.
struct BuildCase {
    // Becomes the suffix of the test name, so it must be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    // A plain function pointer, which a lambda converts to only if it captures nothing; a row
    // therefore depends on no outside state.
    void (*build)(FPacket&);
    Bytes payload;
};

class FPacketBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(FPacketBuild, AppendsExactBytes) {
    FPacket p(FPacket::PacketSize);
    GetParam().build(p);
    EXPECT_EQ(Written(p), GetParam().payload);
    // The cursor must advance by exactly the bytes written, since it alone marks where the payload
    // ends inside the larger buffer.
    EXPECT_EQ(p.iOffset, static_cast<int>(GetParam().payload.size()));
}

// Text is written as one byte per UTF-16 unit, keeping the low byte. U+00E9 becomes E9, U+0130
// becomes 30 and U+015F becomes 5F, so letters beyond Latin-1 are lost. A character outside the
// basic plane counts as two units: D83D DE00 leaves 3D 00. An invalid UTF-8 byte turns into U+FFFD
// and is written as FD. The length prefixes count these units, so a six-byte UTF-8 string of four
// letters gets the count 4.
INSTANTIATE_TEST_SUITE_P(
    FPacket, FPacketBuild,
    ::testing::
        Values(
            BuildCase{"Empty", [](FPacket&) {}, {}},
            BuildCase{"KeepAlive", [](FPacket& p) { p.AddByte(254); }, {0xFE}},
            BuildCase{"Int16Minus2", [](FPacket& p) { p.AddInt16(-2); }, {0xFE, 0xFF}},
            BuildCase{"UInt16", [](FPacket& p) { p.AddUInt16(0x1234); }, {0x34, 0x12}},
            BuildCase{"SByte", [](FPacket& p) { p.AddSByte(-1); }, {0xFF}},
            BuildCase{"Int32", [](FPacket& p) { p.AddInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
            BuildCase{"UInt32", [](FPacket& p) { p.AddUInt32(0x01020304u); }, {4, 3, 2, 1}},
            BuildCase{"Int64",
                      [](FPacket& p) { p.AddInt64(0x0102030405060708LL); },
                      {8, 7, 6, 5, 4, 3, 2, 1}},
            BuildCase{"UInt64",
                      [](FPacket& p) { p.AddUInt64(0xFFFFFFFFFFFFFFFEULL); },
                      {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
            BuildCase{"Single", [](FPacket& p) { p.AddSingle(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
            BuildCase{"AbcWithInt16Length",
                      [](FPacket& p) {
                          // AddString writes no length of its own, so the caller puts it first;
                          // the result equals the Str16 row below.
                          p.AddInt16(3);
                          p.AddString("abc");
                      },
                      {0x03, 0x00, 0x61, 0x62, 0x63}},
            BuildCase{
                "Str16", [](FPacket& p) { p.AddStr16("abc"); }, {0x03, 0x00, 0x61, 0x62, 0x63}},
            BuildCase{"Str8", [](FPacket& p) { p.AddStr8("abc"); }, {0x03, 0x61, 0x62, 0x63}},
            BuildCase{"EAcute", [](FPacket& p) { p.AddString("\xC3\xA9"); }, {0xE9}},
            BuildCase{"DottedCapitalI", [](FPacket& p) { p.AddString("\xC4\xB0"); }, {0x30}},
            BuildCase{"Str16CountsCharactersNotUtf8Bytes",
                      [](FPacket& p) { p.AddStr16("G\xC3\xBCl\xC5\x9F"); },  // "Gülş"
                      {0x04, 0x00, 'G', 0xFC, 'l', 0x5F}},
            BuildCase{"SurrogatePairIsTwoCharacters",
                      [](FPacket& p) { p.AddStr8("\xF0\x9F\x98\x80"); },  // U+1F600: D83D DE00
                      {0x02, 0x3D, 0x00}},
            BuildCase{"InvalidUtf8BecomesReplacement",
                      [](FPacket& p) { p.AddStr8("a\xFFz"); },
                      {0x03, 'a', 0xFD, 'z'}},
            BuildCase{
                "Guid",
                [](FPacket& p) { p.AddGuid(*Guid::Parse("03020100-0504-0706-0809-0a0b0c0d0e0f")); },
                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
            BuildCase{
                "ByteA",
                [](FPacket& p) {
                    const std::uint8_t b[] = {9, 8, 7};
                    p.AddByteA(b);
                },
                {9, 8, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// Even without a payload a frame has two start markers, a two-byte length and two end markers.
TEST(FPacket, EmptyMessageFramesToSixBytes) {
    FPacket p(FPacket::PacketSize);
    EXPECT_EQ(p.Packet4Socket(), (Bytes{0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA}));
}

TEST(FPacket, KeepAliveFrames) {
    FPacket p(FPacket::PacketSize);
    p.AddByte(254);
    EXPECT_EQ(p.Packet4Socket(), (Bytes{0xAA, 0x55, 0x01, 0x00, 0xFE, 0x55, 0xAA}));
}

// The length counts the payload alone, without the six bytes around it. 300 is 0x012C, so 2C comes
// first and 01 second; the payload then fills positions 4 to 303.
TEST(FPacket, FrameLengthIsLittleEndianPayloadLength) {
    FPacket p(FPacket::PacketSize);
    for (int i = 0; i < 300; ++i) p.AddByte(static_cast<std::uint8_t>(i));
    const Bytes f = p.Packet4Socket();
    ASSERT_EQ(f.size(), 306u);
    EXPECT_EQ(f[2], 300 & 0xFF);
    EXPECT_EQ(f[3], 300 >> 8);
    EXPECT_EQ(f[4], 0);
    EXPECT_EQ(f[303], 299 & 0xFF);
    EXPECT_EQ(f[304], 0x55);
    EXPECT_EQ(f[305], 0xAA);
}

// One append may need several growth steps at once: 302 bytes do not fit in 256, so the capacity
// goes from 128 straight to 384, and what was already written must survive the reallocation.
TEST(FPacket, GrowthTo384KeepsFirstBytes) {
    FPacket p(FPacket::PacketSize);
    p.AddByte(1);
    p.AddByte(5);
    const Bytes big(300, 0x77);
    p.AddByteA(big);
    EXPECT_EQ(p.Packet.size(), 384u);  // ceil(302 / 128) * 128
    EXPECT_EQ(p.iOffset, 302);
    EXPECT_EQ(p.Packet[0], 1);
    EXPECT_EQ(p.Packet[1], 5);
    EXPECT_EQ(p.Packet[2], 0x77);
    EXPECT_EQ(p.Packet[301], 0x77);
}

TEST(FPacket, GrowthIsExactAtBoundaries) {
    struct Row {
        int step;
        int bytes;
        std::size_t capacity;
    };
    // The capacity is the smallest multiple of the step that holds the bytes. Filling a step
    // exactly must not add another, so 256 bytes stay at 256 while 257 take 384; with a step of 1
    // the capacity equals the size.
    for (const Row r :
         {Row{128, 128, 128}, Row{128, 129, 256}, Row{128, 256, 256}, Row{128, 257, 384},
          Row{10, 11, 20}, Row{1, 1000, 1000}, Row{128, 32767, 32768}}) {
        FPacket p(r.step);
        for (int i = 0; i < r.bytes; ++i) p.AddByte(static_cast<std::uint8_t>(i));
        EXPECT_EQ(p.Packet.size(), r.capacity) << r.step << " " << r.bytes;
        EXPECT_EQ(p.iOffset, r.bytes);
    }
}

TEST(FPacket, StringGrowthUsesItsLength) {
    FPacket p(FPacket::PacketSize);
    p.AddString(std::string(129, 'x'));
    EXPECT_EQ(p.Packet.size(), 256u);
    EXPECT_EQ(p.iOffset, 129);
}

// A packet wrapped around existing bytes has a step of 0, so there is no multiple to round up to
// and growth must fall back to the exact size needed.
TEST(FPacket, WrappedPacketGrowsToWhatIsNeeded) {
    FPacket p(Bytes{1, 2});
    EXPECT_EQ(p.basebuffsize, 0);
    // Wrapping leaves the cursor at 0 for reading; without moving it to the end, the append would
    // overwrite the 1 and 2.
    p.iOffset = 2;
    p.AddInt16(7);
    EXPECT_EQ(p.Packet, (Bytes{1, 2, 7, 0}));
}

// The same two bytes, 0xFFFE, are -2 or 65534 depending on the call. Each read gets its own packet
// because reading moves the cursor.
TEST(FPacket, Int16ReadsBothWays) {
    FPacket a(Bytes{0xFE, 0xFF});
    EXPECT_EQ(a.ReadInt16(), -2);
    FPacket b(Bytes{0xFE, 0xFF});
    EXPECT_EQ(b.ReadUInt16(), 65534);
}

// The extremes of each width expose a wrong sign extension or a lost high byte. -3.25 is exact in
// binary, so it can be compared for equality, and the final Remaining check proves that reads and
// writes used the same widths.
TEST(FPacket, RoundTripsEveryWidth) {
    FPacket p(FPacket::PacketSize);
    p.AddByte(200);
    p.AddSByte(-100);
    p.AddInt16(std::numeric_limits<std::int16_t>::min());
    p.AddUInt16(65535);
    p.AddInt32(std::numeric_limits<std::int32_t>::min());
    p.AddUInt32(4000000000u);
    p.AddSingle(-3.25f);
    p.AddInt64(std::numeric_limits<std::int64_t>::min());
    p.AddUInt64(std::numeric_limits<std::uint64_t>::max());
    p.AddSingle(std::numeric_limits<float>::infinity());

    FPacket r(p.PayloadBytes());
    EXPECT_EQ(r.ReadByte(), 200);
    EXPECT_EQ(r.ReadSByte(), -100);
    EXPECT_EQ(r.ReadInt16(), std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ(r.ReadUInt16(), 65535);
    EXPECT_EQ(r.ReadInt32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.ReadUInt32(), 4000000000u);
    EXPECT_EQ(r.ReadSingle(), -3.25f);
    EXPECT_EQ(r.ReadInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r.ReadUInt64(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(std::isinf(r.ReadSingle()));
    EXPECT_EQ(r.Remaining(), 0u);
}

// ReadString takes the count from the caller and consumes no prefix, so the cursor ends at 2 + 3 =
// 5.
TEST(FPacket, AbcReadBackWithItsLength) {
    FPacket r(Bytes{0x03, 0x00, 0x61, 0x62, 0x63});
    const int len = r.ReadInt16();
    EXPECT_EQ(r.ReadString(len), "abc");
    EXPECT_EQ(r.iOffset, 5);
}

// Reading maps each byte to the code point of the same value, so E9 becomes the two UTF-8 bytes C3
// A9. The direction is lossy for letters cut while writing: 30 reads back as the digit 0, whatever
// it was before.
TEST(FPacket, Latin1ReadsBackAsUtf8) {
    FPacket r(Bytes{0xE9, 0x30, 0x41, 0xFF, 0x80});
    // The literal is split because a hex escape takes in every hex digit that follows; joined, the
    // 0 and A would become part of the A9 escape.
    EXPECT_EQ(r.ReadString(5),
              "\xC3\xA9"
              "0A\xC3\xBF\xC2\x80");
}

TEST(FPacket, EAcuteRoundTrips) {
    FPacket p(FPacket::PacketSize);
    p.AddStr16("caf\xC3\xA9");
    FPacket r(p.PayloadBytes());
    EXPECT_EQ(r.ReadStr16(), "caf\xC3\xA9");
}

TEST(FPacket, Str8AndStr16RoundTrip) {
    FPacket p(FPacket::PacketSize);
    p.AddStr8("nick");
    // An empty string still writes its two-byte count, which keeps the next string aligned for the
    // reader.
    p.AddStr16("");
    p.AddStr16("hello world");
    FPacket r(p.PayloadBytes());
    EXPECT_EQ(r.ReadStr8(), "nick");
    EXPECT_EQ(r.ReadStr16(), "");
    EXPECT_EQ(r.ReadStr16(), "hello world");
}

// The count limits the text: one byte can state 255 characters, and the 16-bit count is signed, so
// it stops at 32767. Writing the full text with a wrapped count would make the reader take the
// rest of the string for the next fields.
TEST(FPacket, OverlongStringsAreCutSoTheCountStaysTrue) {
    FPacket p(FPacket::PacketSize);
    p.AddStr8(std::string(300, 'a'));
    EXPECT_EQ(p.iOffset, 1 + 255);
    FPacket q(FPacket::PacketSize);
    q.AddStr16(std::string(40000, 'b'));
    EXPECT_EQ(q.iOffset, 2 + 32767);
    FPacket r(q.PayloadBytes());
    EXPECT_EQ(r.ReadStr16().size(), 32767u);

    // A text with one letter beyond ASCII takes the decoding path, and is cut
    // at the same count with the same bytes.
    FPacket mixed(FPacket::PacketSize);
    // The accented letter is character 300, past the cut at 255, so the output must match that of
    // the plain string.
    mixed.AddStr8(std::string(299, 'a') + "\xC3\xA9");
    EXPECT_EQ(mixed.PayloadBytes(), p.PayloadBytes());
    FPacket accents(FPacket::PacketSize);
    std::string e;
    for (int i = 0; i < 40000; ++i) e += "\xC3\xA9";
    accents.AddStr16(e);
    // The input is 80000 UTF-8 bytes but 40000 characters; the cut counts characters, so the last
    // byte kept is still a whole E9.
    ASSERT_EQ(accents.iOffset, 2 + 32767);
    EXPECT_EQ(accents.Packet[2], 0xE9);
    EXPECT_EQ(accents.Packet[2 + 32766], 0xE9);
}

// Reading nothing needs nothing, so a length of 0 succeeds even on an empty buffer instead of
// throwing.
TEST(FPacket, ZeroLengthStringIsEmpty) {
    FPacket r(Bytes{});
    EXPECT_EQ(r.ReadString(0), "");
    EXPECT_EQ(r.iOffset, 0);
}

// WireLength gives the number of bytes EncodeWire would produce, so U+1F600 counts 2 although it
// takes four bytes in UTF-8. U+20AC keeps only its low byte, AC.
TEST(FPacket, WireHelpers) {
    EXPECT_EQ(FPacket::WireLength("abc"), 3u);
    EXPECT_EQ(FPacket::WireLength("\xC3\xA9"), 1u);
    EXPECT_EQ(FPacket::WireLength("\xF0\x9F\x98\x80"), 2u);
    EXPECT_EQ(FPacket::EncodeWire("\xE2\x82\xAC"), (Bytes{0xAC}));  // U+20AC
    const Bytes latin = {0x41, 0xE9};
    EXPECT_EQ(FPacket::DecodeWire(latin), "A\xC3\xA9");
}

// Reads that must fail: what was being read is named, and the cursor stays.
struct FailCase {
    const char* name;
    Bytes bytes;
    // Assigned directly to the public cursor, which lets rows start past the end or below zero,
    // where no sequence of reads would lead.
    int offset;
    void (*read)(FPacket&);
    const char* mentions;
    int cursorAfter = -1;  // -1: unchanged
};

class FPacketReadFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(FPacketReadFailure, ThrowsPacketError) {
    FPacket p(GetParam().bytes);
    p.iOffset = GetParam().offset;
    try {
        GetParam().read(p);
        // Reached only if the read returned normally; it records the failure and leaves the test
        // before the cursor check.
        FAIL() << "no PacketError";
    } catch (const PacketError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().mentions), std::string::npos) << e.what();
    }
    // A negative cursorAfter falls back to the starting offset, so the row that starts at -1 is
    // also expected to end at -1.
    const int after = GetParam().cursorAfter < 0 ? GetParam().offset : GetParam().cursorAfter;
    EXPECT_EQ(p.iOffset, after);
}

// Number rows are mostly one byte short: UInt64Short has 9 bytes but starts at 2, leaving 7. In
// the two prefixed string rows the count is read first and stays consumed, so the cursor ends at 2
// or 1. Their text is read through ReadString, which is why Str8TooLong expects that name in the
// message.
INSTANTIATE_TEST_SUITE_P(
    FPacket, FPacketReadFailure,
    ::testing::Values(
        FailCase{"ByteOfEmpty", {}, 0, [](FPacket& p) { p.ReadByte(); }, "ReadByte"},
        FailCase{"SByteAtEnd", {1}, 1, [](FPacket& p) { p.ReadSByte(); }, "ReadSByte"},
        FailCase{"Int16Short", {1}, 0, [](FPacket& p) { p.ReadInt16(); }, "ReadInt16"},
        FailCase{"UInt16Short", {1, 2}, 1, [](FPacket& p) { p.ReadUInt16(); }, "ReadUInt16"},
        FailCase{"Int32Short", {1, 2, 3}, 0, [](FPacket& p) { p.ReadInt32(); }, "ReadInt32"},
        FailCase{"UInt32Short", {1, 2, 3}, 0, [](FPacket& p) { p.ReadUInt32(); }, "ReadUInt32"},
        FailCase{"SingleShort", {1, 2, 3}, 0, [](FPacket& p) { p.ReadSingle(); }, "ReadSingle"},
        FailCase{"Int64Short", Bytes(7), 0, [](FPacket& p) { p.ReadInt64(); }, "ReadInt64"},
        FailCase{"UInt64Short", Bytes(9), 2, [](FPacket& p) { p.ReadUInt64(); }, "ReadUInt64"},
        FailCase{"StringTooLong", {'a', 'b'}, 0, [](FPacket& p) { p.ReadString(3); }, "ReadString"},
        FailCase{"StringNegative", {'a', 'b'}, 0, [](FPacket& p) { p.ReadString(-1); }, "negative"},
        FailCase{"GuidShort", Bytes(15), 0, [](FPacket& p) { p.ReadGuid(); }, "ReadGuid"},
        FailCase{"CursorPastEnd", {1, 2}, 5, [](FPacket& p) { p.ReadByte(); }, "ReadByte"},
        FailCase{"CursorNegative", {1, 2}, -1, [](FPacket& p) { p.ReadByte(); }, "ReadByte"},
        FailCase{"Str16NegativeLength",
                 {0xFE, 0xFF, 'a'},
                 0,
                 [](FPacket& p) { p.ReadStr16(); },
                 "negative",
                 2},
        FailCase{"Str8TooLong", {5, 'a'}, 0, [](FPacket& p) { p.ReadStr8(); }, "ReadString", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The prefixed read is two reads, and only the failing one leaves the cursor alone: the count 9 is
// consumed, then one byte is too few. A caller wanting to retry must restore the cursor itself.
TEST(FPacket, Str16FailureLeavesCursorAfterTheLength) {
    FPacket p(Bytes{0x09, 0x00, 'a'});
    EXPECT_THROW(p.ReadStr16(), PacketError);
    EXPECT_EQ(p.iOffset, 2);
}

// The first three groups are stored little-endian and the last eight bytes in written order, so
// the bytes 0 to 15 print as 03020100-0504-0706 and then run on from 08.
TEST(FPacket, GuidTextForm) {
    Bytes b(16);
    for (int i = 0; i < 16; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    FPacket r(b);
    const Guid g = r.ReadGuid();
    EXPECT_EQ(g.ToString(), "03020100-0504-0706-0809-0a0b0c0d0e0f");
    FPacket w(FPacket::PacketSize);
    w.AddGuid(g);
    EXPECT_EQ(w.PayloadBytes(), b);
}

// Upper case, surrounding braces and a form without dashes are accepted. The refused texts include
// one a digit short, one ending in a letter that is not hex, and two of the right length with
// another character where the first dash belongs.
TEST(FPacket, GuidParse) {
    const auto g = Guid::Parse("03020100-0504-0706-0809-0A0B0C0D0E0F");
    ASSERT_TRUE(g);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g->bytes[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(Guid::Parse("{03020100-0504-0706-0809-0a0b0c0d0e0f}"), g);
    EXPECT_EQ(Guid::Parse("030201000504070608090a0b0c0d0e0f"), g);
    for (const char* bad :
         {"", "03020100-0504-0706-0809-0a0b0c0d0e0", "03020100-0504-0706-0809-0a0b0c0d0e0g",
          "0302010000504-0706-0809-0a0b0c0d0e0f", "03020100x0504-0706-0809-0a0b0c0d0e0f",
          "not a guid at all, not a guid at al"}) {
        EXPECT_FALSE(Guid::Parse(bad)) << bad;
    }
    EXPECT_TRUE(Guid{}.IsEmpty());
    EXPECT_EQ(Guid{}.ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(g->IsEmpty());
}

TEST(FPacket, GuidTextRoundTrips) {
    const std::string text = "9b2e4f1c-37a0-4d5e-8f61-0c2b3a4d5e6f";
    const auto g = Guid::Parse(text);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ToString(), text);
    EXPECT_EQ(g->bytes[0], 0x1c);  // first group little-endian on the wire
    EXPECT_EQ(g->bytes[4], 0xa0);
    EXPECT_EQ(g->bytes[6], 0x5e);
    EXPECT_EQ(g->bytes[8], 0x8f);
}

// With the buffer exactly full there is nothing to trim, so calling PayloadBytes on an expiring
// packet can hand over the vector itself; the equal data pointers prove that no copy was made.
TEST(FPacket, PacketOfFullBufferIsTheBufferItself) {
    FPacket p(4);
    p.AddInt32(0x01020304);
    ASSERT_EQ(p.iOffset, static_cast<int>(p.Packet.size()));
    EXPECT_EQ(p.PayloadBytes(), p.Packet);
    // Taken before the move, since the packet's own buffer cannot be relied on afterwards.
    const auto* data = p.Packet.data();
    const Bytes moved = std::move(p).PayloadBytes();
    EXPECT_EQ(moved.data(), data);
    EXPECT_EQ(moved, (Bytes{4, 3, 2, 1}));
}

TEST(FPacket, PacketOfPartialBufferIsTrimmedCopy) {
    FPacket p(FPacket::PacketSize);
    p.AddByte(1);
    p.AddByte(2);
    const Bytes t = p.PayloadBytes();
    EXPECT_EQ(t, (Bytes{1, 2}));
    EXPECT_NE(t.data(), p.Packet.data());
    EXPECT_EQ(p.Packet.size(), 128u);
    EXPECT_EQ(p.Payload().size(), 2u);
    // Payload is a view into the packet's own storage, so it holds only as long as that buffer is
    // neither replaced nor reallocated by growth.
    EXPECT_EQ(p.Payload().data(), p.Packet.data());
    // With spare capacity the moving form must still trim, rather than give away all 128 bytes.
    EXPECT_EQ(std::move(p).PayloadBytes(), (Bytes{1, 2}));
}

TEST(FPacket, ReceivedBytesAreNotCopied) {
    Bytes buf = {5, 9, 1};
    const auto* data = buf.data();
    FPacket p(std::move(buf));
    EXPECT_EQ(p.Packet.data(), data);
    EXPECT_EQ(p.iOffset, 0);
    EXPECT_EQ(p.basebuffsize, 0);
    EXPECT_EQ(p.ReadByte(), 5);
}

// The three forms differ in what they touch: a number rewinds and changes the growth step but
// keeps the buffer, a byte vector replaces the contents, and ResetOffset only rewinds, so the same
// bytes can be read again.
TEST(FPacket, ResetForms) {
    FPacket p(FPacket::PacketSize);
    p.AddInt32(7);
    p.Reset(64);
    EXPECT_EQ(p.iOffset, 0);
    EXPECT_EQ(p.basebuffsize, 64);
    EXPECT_EQ(p.Packet.size(), 128u);  // the buffer is not replaced

    p.Reset(Bytes{3, 4});
    EXPECT_EQ(p.iOffset, 0);
    EXPECT_EQ(p.ReadByte(), 3);
    p.ResetOffset();
    EXPECT_EQ(p.ReadByte(), 3);
    EXPECT_EQ(p.ReadByte(), 4);
    EXPECT_EQ(p.Remaining(), 0u);
}

TEST(FPacket, TypicalSignInBuildsAndParses) {
    FPacket p(FPacket::PacketSize);
    p.AddByte(1);
    p.AddByte(2);
    p.AddStr16("9b2e4f1c-37a0-4d5e-8f61-0c2b3a4d5e6f");
    p.AddStr16("a-long-hash-value");
    p.AddStr16("Linux x86_64");
    p.AddInt32(16);
    FPacket r(p.PayloadBytes());
    EXPECT_EQ(r.ReadByte(), 1);
    EXPECT_EQ(r.ReadByte(), 2);
    EXPECT_EQ(r.ReadStr16(), "9b2e4f1c-37a0-4d5e-8f61-0c2b3a4d5e6f");
    EXPECT_EQ(r.ReadStr16(), "a-long-hash-value");
    EXPECT_EQ(r.ReadStr16(), "Linux x86_64");
    EXPECT_EQ(r.ReadInt32(), 16);
    // The whole message has been consumed, so one more read must throw instead of returning a
    // spare byte of the writer's 128-byte buffer; PayloadBytes had left those out.
    EXPECT_THROW(r.ReadByte(), PacketError);
}
