/*
 * Checks how a byte stream is cut back into payloads, however the bytes are split. There are three
 * ways in: Feed queues payloads for Next, FeedEach passes each one to a callback without queueing,
 * and Run pulls bytes from a source and gives payloads to a sink until the stream ends, fails or
 * the sink declines. All keep a partial frame between calls. A framing error sticks: payloads
 * finished before it can still be collected, but no further byte is taken until Reset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "net/FPacket.h"
#include "net/FrameReader.h"

using FTServerCore::FPacket;
using FTServerCore::FrameError;
using FTServerCore::FrameReader;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Frames come from FPacket itself, so these tests also tie the writer to the reader. The payload
// 5, 1 becomes AA 55 02 00 05 01 55 AA.
Bytes Frame(const Bytes& payload) {
    FPacket p(FPacket::PacketSize);
    p.AddByteA(payload);
    return p.Packet4Socket();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes payloads until the queue is empty. It works after a framing error too, which the tests use
// to collect what was completed earlier.
std::vector<Bytes> Drain(FrameReader& r) {
    std::vector<Bytes> out;
    while (auto p = r.Next()) out.push_back(std::move(*p));
    return out;
}

struct StreamCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> payloads;
    FrameError error;
    // Expected state once the stream is used up or refused. After an error it tells where the
    // reader stood: a wrong first start marker leaves it outside a frame, later faults leave it
    // inside one.
    bool midFrame;
};

}  // namespace

class FrameReaderStream : public ::testing::TestWithParam<StreamCase> {};

// The whole stream at once and the same stream one byte at a time give the
// same payloads and the same verdict.
TEST_P(FrameReaderStream, WholeAndByteByByteAgree) {
    const auto& c = GetParam();
    FrameReader whole;
    whole.Feed(c.stream);
    EXPECT_EQ(Drain(whole), c.payloads);
    EXPECT_EQ(whole.Error(), c.error);
    EXPECT_EQ(whole.MidFrame(), c.midFrame);

    FrameReader bytewise;
    std::vector<Bytes> got;
    for (std::uint8_t b : c.stream) {
        bytewise.Feed(std::span<const std::uint8_t>(&b, 1));
        // Drained after every byte, so a payload has to survive being assembled across many calls.
        for (auto& p : Drain(bytewise)) got.push_back(std::move(p));
    }
    EXPECT_EQ(got, c.payloads);
    EXPECT_EQ(bytewise.Error(), c.error);

    // The queue-less form frames the same way, whole or byte by byte, and
    // stops on the same byte.
    for (const bool oneByOne : {false, true}) {
        FrameReader each;
        FrameReader queued;
        std::vector<Bytes> handed;
        const auto keep = [&](std::span<const std::uint8_t> p) {
            // The bytes are copied because the span may be just a view of the chunk being fed.
            handed.emplace_back(p.begin(), p.end());
        };
        const std::size_t step = oneByOne ? 1 : std::max<std::size_t>(c.stream.size(), 1);
        for (std::size_t pos = 0; pos < c.stream.size(); pos += step) {
            const std::span<const std::uint8_t> part(c.stream.data() + pos,
                                                     std::min(step, c.stream.size() - pos));
            // The return value is the number of bytes consumed, so the two forms must agree on
            // where an error stopped them and on taking nothing from the chunks after it.
            EXPECT_EQ(each.FeedEach(part, keep), queued.Feed(part)) << "at " << pos;
        }
        EXPECT_EQ(handed, c.payloads) << (oneByOne ? "byte by byte" : "whole");
        EXPECT_EQ(each.Error(), c.error);
        EXPECT_EQ(each.MidFrame(), queued.MidFrame());
        EXPECT_EQ(each.Ready(), 0u);
    }
}

// The length is signed and little-endian: FF FF is -1 and 00 80 is -32768, both refused as soon as
// the second length byte is in, before any payload. The end of a payload is found by counting,
// which is why one that contains the marker bytes passes unharmed. An empty frame is well formed
// but yields no payload, and the frames around it are unaffected.
INSTANTIATE_TEST_SUITE_P(
    FrameReader, FrameReaderStream,
    ::testing::Values(
        StreamCase{"Nothing", {}, {}, FrameError::None, false},
        StreamCase{
            "EmptyFrameDropped", {0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA}, {}, FrameError::None, false},
        StreamCase{"OneByte",
                   {0xAA, 0x55, 0x01, 0x00, 0x02, 0x55, 0xAA},
                   {{0x02}},
                   FrameError::None,
                   false},
        StreamCase{"KeepAlive",
                   {0xAA, 0x55, 0x01, 0x00, 0xFE, 0x55, 0xAA},
                   {{0xFE}},
                   FrameError::None,
                   false},
        StreamCase{"BadFirstByte",
                   {0x00, 0xAA, 0x55, 0x01, 0x00, 0x02, 0x55, 0xAA},
                   {},
                   FrameError::BadStart1,
                   false},
        StreamCase{"BadSecondByte", {0xAA, 0xAA}, {}, FrameError::BadStart2, true},
        StreamCase{"TrailingMarkers5555",
                   {0xAA, 0x55, 0x01, 0x00, 0x07, 0x55, 0x55},
                   {},
                   FrameError::BadEnd2,
                   true},
        StreamCase{"TrailingMarkersAAAA",
                   {0xAA, 0x55, 0x01, 0x00, 0x07, 0xAA, 0xAA},
                   {},
                   FrameError::BadEnd1,
                   true},
        StreamCase{"LengthMinus1",
                   {0xAA, 0x55, 0xFF, 0xFF, 0x01, 0x55, 0xAA},
                   {},
                   FrameError::NegativeLength,
                   true},
        StreamCase{
            "LengthMinus32768", {0xAA, 0x55, 0x00, 0x80}, {}, FrameError::NegativeLength, true},
        StreamCase{"TwoFrames",
                   Concat({Frame({5, 1}), Frame({5, 2, 3})}),
                   {{5, 1}, {5, 2, 3}},
                   FrameError::None,
                   false},
        StreamCase{"EmptyBetweenTwo",
                   Concat({Frame({1}), Frame({}), Frame({2})}),
                   {{1}, {2}},
                   FrameError::None,
                   false},
        StreamCase{"GoodThenBad",
                   Concat({Frame({9}), Bytes{0x13}, Frame({8})}),
                   {{9}},
                   FrameError::BadStart1,
                   false},
        StreamCase{"Truncated", {0xAA, 0x55, 0x05, 0x00, 1, 2}, {}, FrameError::None, true},
        StreamCase{"PayloadContainsMarkers",
                   Frame({0xAA, 0x55, 0x55, 0xAA}),
                   {{0xAA, 0x55, 0x55, 0xAA}},
                   FrameError::None,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameReader, NothingAfterFailure) {
    FrameReader r;
    const Bytes bad = {0x01};
    // The offending byte counts as consumed, hence 1 and not 0.
    EXPECT_EQ(r.Feed(bad), 1u);
    ASSERT_TRUE(r.Failed());
    const Bytes good = Frame({1, 2, 3});
    // A failed reader does not look for the next start marker: even a perfect frame is refused
    // until Reset clears the error.
    EXPECT_EQ(r.Feed(good), 0u);
    EXPECT_FALSE(r.Next());
    r.Reset();
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Feed(good), good.size());
    EXPECT_EQ(r.Next(), (Bytes{1, 2, 3}));
}

TEST(FrameReader, FeedStopsRightAfterTheBadByte) {
    FrameReader r;
    const Bytes s = Concat({Frame({4}), Bytes{0xAA, 0x55, 0x01, 0x00, 0x04, 0x00}, Frame({5})});
    // The first frame takes 7 bytes. The second breaks at its sixth, where 00 stands in place of
    // the first end marker, so Feed returns 13 and never looks at the last frame. The payload 4 of
    // the broken frame is not handed out, although it had arrived whole.
    EXPECT_EQ(r.Feed(s), 7u + 6u);
    EXPECT_EQ(r.Error(), FrameError::BadEnd1);
    EXPECT_EQ(Drain(r), (std::vector<Bytes>{{4}}));
}

// 32767 is the largest length the signed 16-bit field can state. The changing byte pattern would
// show a payload that was shifted or put together in the wrong order.
TEST(FrameReader, LargestPayload) {
    Bytes big(32767);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    FrameReader r;
    r.Feed(Frame(big));
    EXPECT_EQ(r.Next(), big);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Completed(), 1u);
}

// An empty frame counts as completed and as dropped but is not queued, so Completed is 3 while
// Ready is 1.
TEST(FrameReader, CountsDroppedEmptyFrames) {
    FrameReader r;
    r.Feed(Concat({Frame({}), Frame({}), Frame({3})}));
    EXPECT_EQ(r.DroppedEmpty(), 2u);
    EXPECT_EQ(r.Completed(), 3u);
    EXPECT_EQ(r.Ready(), 1u);
}

TEST(FrameReader, RandomSplitsGiveTheSameMessages) {
    // The fixed seed makes a failing split repeatable.
    std::mt19937 rng(1234);
    std::vector<Bytes> sent;
    Bytes stream;
    for (int i = 0; i < 200; ++i) {
        Bytes p(rng() % 300);
        for (auto& b : p) b = static_cast<std::uint8_t>(rng());
        const Bytes f = Frame(p);
        stream.insert(stream.end(), f.begin(), f.end());
        // Empty payloads are framed into the stream but not expected back, because the reader
        // drops them.
        if (!p.empty()) sent.push_back(std::move(p));
    }
    FrameReader r;
    std::size_t pos = 0;
    std::vector<Bytes> got;
    while (pos < stream.size()) {
        const std::size_t n = std::min<std::size_t>(1 + rng() % 97, stream.size() - pos);
        EXPECT_EQ(r.Feed(std::span<const std::uint8_t>(stream.data() + pos, n)), n);
        pos += n;
        for (auto& p : Drain(r)) got.push_back(std::move(p));
    }
    EXPECT_EQ(got, sent);
    EXPECT_FALSE(r.MidFrame());

    // Handed out in place, the same payloads: a frame inside one chunk is a
    // view of that chunk, one split across chunks is assembled.
    FrameReader each;
    std::vector<Bytes> handed;
    std::size_t inPlace = 0;
    pos = 0;
    while (pos < stream.size()) {
        // Chunks run up to 700 bytes, while the longest frame here is 299 + 6 = 305, so many
        // frames lie inside one chunk and others still cross a boundary.
        const std::size_t n = std::min<std::size_t>(1 + rng() % 700, stream.size() - pos);
        const std::uint8_t* chunk = stream.data() + pos;
        each.FeedEach(std::span<const std::uint8_t>(chunk, n),
                      [&](std::span<const std::uint8_t> p) {
                          // Counts a payload as handed out in place when its whole range lies
                          // inside the current chunk.
                          inPlace += p.data() >= chunk && p.data() + p.size() <= chunk + n ? 1 : 0;
                          handed.emplace_back(p.begin(), p.end());
                      });
        pos += n;
    }
    EXPECT_EQ(handed, sent);
    // Both outcomes must occur, or one of the two paths would have gone untested.
    EXPECT_GT(inPlace, 0u);
    EXPECT_LT(inPlace, sent.size());
}

namespace {

// A byte source over a list of chunks, like recv() handing out segments.
struct ChunkSource {
    std::vector<Bytes> chunks;
    std::size_t next = 0;
    // Returned once the chunks run out. As with recv, 0 means the stream has ended and a negative
    // value means the read failed.
    std::ptrdiff_t endValue = 0;
    std::ptrdiff_t operator()(std::uint8_t* buf, std::size_t cap) {
        if (next == chunks.size()) return endValue;
        Bytes& c = chunks[next];
        // Gives out at most what the caller has room for and removes it from the chunk, so a small
        // buffer empties a large chunk over several calls. An empty chunk would return 0 and look
        // like the end of the stream, so the tests supply none.
        const std::size_t n = std::min(cap, c.size());
        std::copy(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n), buf);
        c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n));
        if (c.empty()) ++next;
        return static_cast<std::ptrdiff_t>(n);
    }
};

}  // namespace

TEST(FrameReader, RunUntilEndOfStream) {
    // The chunks cover two frames in one read, a lone empty frame that never reaches the sink, and
    // one frame spread over three reads.
    ChunkSource src{{Concat({Frame({1}), Frame({2, 2})}),
                     Frame({}),
                     {0xAA},
                     {0x55, 0x01, 0x00},
                     {0x03, 0x55, 0xAA}}};
    std::vector<Bytes> got;
    FrameReader r;
    const auto out = r.Run(std::ref(src), [&](Bytes&& p) {
        got.push_back(std::move(p));
        return true;
    });
    EXPECT_EQ(out, FrameReader::Outcome::EndOfStream);
    EXPECT_EQ(got, (std::vector<Bytes>{{1}, {2, 2}, {3}}));
}

// The error arrives in the same read as a good frame, and the sink must still get that frame's
// payload before Run reports the failure.
TEST(FrameReader, RunReportsFramingErrorAfterEarlierPayloads) {
    ChunkSource src{{Concat({Frame({1}), Bytes{0xAA, 0x55, 0xFF, 0xFF}})}};
    std::vector<Bytes> got;
    FrameReader r;
    const auto out = r.Run(std::ref(src), [&](Bytes&& p) {
        got.push_back(std::move(p));
        return true;
    });
    EXPECT_EQ(out, FrameReader::Outcome::FramingError);
    EXPECT_EQ(r.Error(), FrameError::NegativeLength);
    EXPECT_EQ(got, (std::vector<Bytes>{{1}}));
}

TEST(FrameReader, RunReportsReadError) {
    // Gives two start markers and then -1, so the read fails inside a frame; Run reports the read
    // error and the reader keeps its partial state.
    ChunkSource src{{{0xAA, 0x55}}, 0, -1};
    FrameReader r;
    EXPECT_EQ(r.Run(std::ref(src), [](Bytes&&) { return true; }), FrameReader::Outcome::ReadError);
    EXPECT_TRUE(r.MidFrame());
}

TEST(FrameReader, RunStopsWhenTheSinkSaysSo) {
    ChunkSource src{{Concat({Frame({1}), Frame({2}), Frame({3})})}};
    int calls = 0;
    FrameReader r;
    // The sink returns true at its first call and false at its second, so Run must stop there and
    // never deliver the third payload.
    EXPECT_EQ(r.Run(
                  std::ref(src), [&](Bytes&&) { return ++calls < 2; }, 3),
              FrameReader::Outcome::Stopped);
    EXPECT_EQ(calls, 2);
}

TEST(FrameReader, ErrorTexts) {
    EXPECT_EQ(FTServerCore::FrameErrorText(FrameError::NegativeLength), "negative length");
    EXPECT_EQ(FTServerCore::FrameErrorText(FrameError::BadStart1), "bad first start marker");
}
