/*
 * Pins the Mumble wire layer down to its bytes: variable-length integers, control messages behind
 * a six-byte header, and Opus voice packets. The later parts build on the first, since a voice
 * packet carries its session, sequence and length as varints. Control bytes go through a
 * MessageReader, which keeps a partial message between calls to Feed and appends finished ones to
 * the caller's vector. Voice packets are encoded and decoded whole, with the direction deciding
 * whether a session is present. Expected bytes are written out by hand, so an encoder and decoder
 * that are wrong in the same way still fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/Log.h"
#include "mumble/Wire.h"

using namespace mumble;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Varint(std::int64_t v) {
    Bytes out;
    AppendVarint(out, v);
    return out;
}

// Builds a bare header, type then length, both big-endian, so that a test can claim a length
// without supplying the body. Type 26 with length 4 gives 00 1A 00 00 00 04.
Bytes Header(std::uint16_t type, std::uint32_t length) {
    return {std::uint8_t(type >> 8),    std::uint8_t(type),        std::uint8_t(length >> 24),
            std::uint8_t(length >> 16), std::uint8_t(length >> 8), std::uint8_t(length)};
}

}  // namespace

// Every form, at the edges of its range, with the bytes the protocol lays down.
TEST(MumbleVarint, EveryFormEncodesAsLaidDownAndReadsBack) {
    // Negative numbers travel as their bitwise complement. The complement of -5 is 4, giving F8
    // 04, while -1 to -4 fit the complement into the two low bits of one byte, so -4 is FC | 3 =
    // FF. The complement of the smallest value is the largest one, so it needs no negation that
    // would overflow.
    const struct {
        std::int64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x80, 0x80}},
        {0x3FFF, {0xBF, 0xFF}},
        {0x4000, {0xC0, 0x40, 0x00}},
        {0x1FFFFF, {0xDF, 0xFF, 0xFF}},
        {0x200000, {0xE0, 0x20, 0x00, 0x00}},
        {0x0FFFFFFF, {0xEF, 0xFF, 0xFF, 0xFF}},
        {0x10000000, {0xF0, 0x10, 0x00, 0x00, 0x00}},
        {0xFFFFFFFFll, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x100000000ll, {0xF4, 0, 0, 0, 1, 0, 0, 0, 0}},
        {std::numeric_limits<std::int64_t>::max(),
         {0xF4, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {-1, {0xFC}},
        {-4, {0xFF}},
        {-5, {0xF8, 0x04}},
        {-0x81, {0xF8, 0x80, 0x80}},
        {std::numeric_limits<std::int64_t>::min(),
         {0xF8, 0xF4, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Varint(c.value), c.bytes);
        // The spare byte shows that the length comes from the first byte of the number and not
        // from the end of the buffer.
        Bytes padded = c.bytes;
        padded.push_back(0x55);  // what follows is not read
        std::size_t pos = 0;
        EXPECT_EQ(ReadVarint(padded, pos), c.value);
        EXPECT_EQ(pos, c.bytes.size());
    }
}

// A decoder also meets forms no encoder of ours writes: they read as what they say.
TEST(MumbleVarint, LongFormsOfSmallNumbersRead) {
    // The reader must not insist on the shortest form. F8 00 is the complement of 0, hence -1,
    // although the encoder writes that value as FC.
    const struct {
        Bytes bytes;
        std::int64_t value;
    } cases[] = {
        {{0x80, 0x05}, 5},
        {{0xF0, 0, 0, 0, 5}, 5},
        {{0xF4, 0, 0, 0, 0, 0, 0, 0, 5}, 5},
        {{0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},  // 64 raw bits
        {{0xF3, 0, 0, 0, 7}, 7},  // the two low bits of the 32-bit marker are unused
        {{0xF8, 0x00}, -1},
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        EXPECT_EQ(ReadVarint(c.bytes, pos), c.value);
        EXPECT_EQ(pos, c.bytes.size());
    }
}

// A refused read leaves the position where it was, even when the F8 prefix itself was complete.
// Refusing a negative inside a negative also means a run of F8 bytes cannot nest without end.
TEST(MumbleVarint, TruncatedOrNestedIsRefusedAndMovesNothing) {
    const Bytes cases[] = {
        {},
        {0x80},
        {0xC0, 0x01},
        {0xE0, 0x01, 0x02},
        {0xF0, 0x01, 0x02, 0x03},
        {0xF4, 1, 2, 3, 4, 5, 6, 7},
        {0xF8},
        {0xF8, 0x80},
        {0xF8, 0xF8, 0x01},  // a negation of a negation
        {0xF8, 0xFC},        // a negation of a one-byte negative
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        EXPECT_FALSE(ReadVarint(c, pos).has_value()) << c.size();
        EXPECT_EQ(pos, 0u);
    }
}

TEST(MumbleFrame, MessagesComeOutWholeHoweverTheBytesArrive) {
    Bytes stream;
    const Bytes a = {1, 2, 3};
    AppendFrame(stream, MessageType::UserState, a);
    AppendFrame(stream, MessageType::Ping, {});
    AppendFrame(stream, MessageType::TextMessage, Bytes(70000, 9));
    // Chunks of one byte split every field, and chunks of five end the first feed one byte short
    // of the six-byte header. The empty Ping must come out as soon as its header is complete, with
    // no body byte to trigger it.
    for (std::size_t chunk : {std::size_t(1), std::size_t(5), stream.size()}) {
        MessageReader r;
        std::vector<MessageReader::Message> out;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            r.Feed(std::span(stream).subspan(at, std::min(chunk, stream.size() - at)), out);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].type, 9);
        EXPECT_EQ(out[0].body, a);
        EXPECT_EQ(out[1].type, 3);
        EXPECT_TRUE(out[1].body.empty());
        EXPECT_EQ(out[2].body.size(), 70000u);
        EXPECT_FALSE(r.MidMessage());
    }
}

// An unknown type or a length past the cap is skipped with one line, the
// bytes it claims are passed over as they come and the next message reads.
TEST(MumbleFrame, UnknownAndOversizedAreSkippedAndTheStreamGoesOn) {
    // The last two UserState rows and the SuggestConfig row bracket the cap: a body of exactly
    // kMaxMessageBytes is accepted, one byte more is skipped.
    const struct {
        std::uint16_t type;
        std::uint32_t length;
        bool skipped;
    } cases[] = {
        {26, 4, true},
        {0xFFFF, 0, true},
        {static_cast<std::uint16_t>(MessageType::UserState), kMaxMessageBytes + 1, true},
        {static_cast<std::uint16_t>(MessageType::UserState), 0xFFFFFFFFu, true},
        {static_cast<std::uint16_t>(MessageType::SuggestConfig), kMaxMessageBytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        engine::LogCapture log;
        MessageReader r;
        std::vector<MessageReader::Message> out;
        r.Feed(Header(c.type, c.length), out);
        // Feed only what a short test can: the claimed bytes, up to a few MiB.
        const std::size_t fed = std::min<std::size_t>(c.length, 3u * 1024 * 1024);
        r.Feed(Bytes(fed, 0xAB), out);
        // This holds for the accepted row as well, since its body is still incomplete, which
        // requires the cap to be above the 3 MiB fed here.
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(r.Skipped(), c.skipped ? 1u : 0u);
        EXPECT_EQ(log.Lines().size(), c.skipped ? 1u : 0u);
        // A following message can be tried only when the whole claim was fed, as otherwise its
        // bytes would be taken for part of the claimed body.
        if (fed == c.length) {
            Bytes next;
            AppendFrame(next, MessageType::Ping, Bytes{7});
            r.Feed(next, out);
            ASSERT_EQ(out.size(), c.skipped ? 1u : 2u);
            EXPECT_EQ(out.back().type, 3);
        } else {
            EXPECT_TRUE(r.MidMessage());
        }
    }
}

TEST(MumbleVoice, PacketsRoundTripInBothDirections) {
    VoicePacket p;
    p.target = 5;
    p.session = 70000;
    p.sequence = 123456;
    p.opus = Bytes(kMaxOpusBytes, 0x42);
    p.last = true;
    for (auto dir : {Direction::ToServer, Direction::FromServer}) {
        const auto bytes = EncodeVoice(p, dir);
        ASSERT_TRUE(bytes);
        // The packet kind sits in the top three bits and the target in the low five: 4 << 5 | 5 is
        // 0x85.
        EXPECT_EQ((*bytes)[0], 4 << 5 | 5);
        const auto back = DecodeVoice(*bytes, dir);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->target, 5);
        // The session is written only on the way from the server, so in the other direction it
        // decodes to its default of 0.
        EXPECT_EQ(back->session, dir == Direction::FromServer ? 70000u : 0u);
        EXPECT_EQ(back->sequence, 123456);
        EXPECT_EQ(back->opus, p.opus);
        EXPECT_TRUE(back->last);
    }
}

TEST(MumbleVoice, TheLayoutIsHeaderSessionSequenceLengthFrame) {
    VoicePacket p;
    p.session = 3;
    p.sequence = 200;
    p.opus = {0xAA, 0xBB};
    // The sequence 200 needs the two-byte varint 80 C8. The end flag is bit 0x2000 of the length,
    // so a final frame of 2 bytes has length field 0x2002, written A0 02.
    EXPECT_EQ(*EncodeVoice(p, Direction::FromServer),
              (Bytes{0x80, 0x03, 0x80, 0xC8, 0x02, 0xAA, 0xBB}));
    p.last = true;
    EXPECT_EQ(*EncodeVoice(p, Direction::ToServer),
              (Bytes{0x80, 0x80, 0xC8, 0xA0, 0x02, 0xAA, 0xBB}));
}

TEST(MumbleVoice, WhatCannotBeWrittenIsRefused) {
    VoicePacket p;
    p.opus = Bytes(kMaxOpusBytes + 1, 1);
    EXPECT_FALSE(EncodeVoice(p, Direction::ToServer));
    // Each step restores the previous field to a valid value, so the refusal can come only from
    // the one under test. Target 32 does not fit in five bits.
    p.opus = {1};
    p.target = 32;
    EXPECT_FALSE(EncodeVoice(p, Direction::ToServer));
    p.target = 0;
    p.sequence = -1;
    EXPECT_FALSE(EncodeVoice(p, Direction::ToServer));
}

TEST(MumbleVoice, BadPacketsAreRefusedWithAReason) {
    // The fields are checked in packet order, so each row is valid up to the field it names. The
    // F4 row holds 2^32, one past a 32-bit session; C0 40 00 is 0x4000, one past the 13 length
    // bits plus the end flag; 9F FF claims 8191 bytes with none following.
    const struct {
        Bytes bytes;
        const char* why;
    } cases[] = {
        {{}, "empty"},
        {{0x00, 0x01, 0x01, 0x01}, "not an Opus packet"},  // CELT
        {{0x20, 0x01}, "not an Opus packet"},              // a voice ping
        {{0x80}, "truncated session"},
        {{0x80, 0xF0, 0x01}, "truncated session"},
        {{0x80, 0xF4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, "session out of range"},
        {{0x80, 0xFC, 0, 0}, "session out of range"},
        {{0x80, 0x01}, "truncated sequence"},
        {{0x80, 0x01, 0xFD, 0x00}, "negative sequence"},
        {{0x80, 0x01, 0x01}, "truncated length"},
        {{0x80, 0x01, 0x01, 0xFC}, "length out of range"},
        {{0x80, 0x01, 0x01, 0xC0, 0x40, 0x00}, "length out of range"},
        {{0x80, 0x01, 0x01, 0x03, 0xAA, 0xBB}, "frame runs past the packet"},
        {{0x80, 0x01, 0x01, 0x9F, 0xFF}, "frame runs past the packet"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(DecodeVoice(c.bytes, Direction::FromServer, &why));
        EXPECT_EQ(why, c.why);
    }
}

TEST(MumbleVoice, AnEmptyFrameAndATrailingPositionAreTaken) {
    const Bytes empty = {0x80, 0x01, 0x02, 0xA0, 0x00};  // the end of a transmission
    const auto e = DecodeVoice(empty, Direction::FromServer);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->opus.empty());
    EXPECT_TRUE(e->last);
    Bytes positioned = {0x80, 0x01, 0x02, 0x01, 0x77};
    // The length field, not the end of the packet, bounds the Opus data, so these 12 extra bytes
    // must not end up in the frame.
    positioned.resize(positioned.size() + 12, 0);
    const auto p = DecodeVoice(positioned, Direction::FromServer);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->opus, Bytes{0x77});
}
