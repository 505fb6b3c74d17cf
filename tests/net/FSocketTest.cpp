/*
 * Exercises FSocket over real TCP connections to a server on the loopback address. The tests write
 * raw bytes from the server side and check what the client puts into a PacketQueue, or send from
 * the client and check the bytes the server reads. The queue and the atomic disconnected flag
 * belong to the test and are handed to the socket, which fills the one and raises the other when a
 * connection is lost. For a live link the order is Connect, Poll until IsConnected, then Accept on
 * the server. Loss is noticed in the background, so tests wait for it before they check its
 * effects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "net/FSocket.h"
#include "net/LoopbackServer.h"

using FTServerCore::FPacket;
using FTServerCore::FrameError;
using FTServerCore::FSocket;
using FTServerCore::PacketQueue;
using nettest::Bytes;
using nettest::LoopbackServer;
using nettest::WaitFor;
using namespace std::chrono_literals;

namespace {

// Uses the program's own encoder, so {0x09} becomes AA 55 01 00 09 55 AA: six bytes of framing
// around the payload. Tests that spell out their bytes check the layout without relying on this
// helper.
Bytes Frame(const Bytes& payload) {
    FPacket p(FPacket::PacketSize);
    p.AddByteA(payload);
    return p.Packet4Socket();
}

// Returns the unframed packet, because Send puts the markers and the length on the wire itself.
FPacket Message(const Bytes& payload) {
    FPacket p(FPacket::PacketSize);
    p.AddByteA(payload);
    return p;
}

// Polls an attempt on until it works (a loopback peer answers at once, a
// name takes the resolver's thread a moment).
bool Connected(FSocket& s) {
    // The time passed to Poll stays at 0, so the connect deadline, which runs on the poller's
    // clock, cannot expire in this loop. Giving up is left to WaitFor.
    return WaitFor([&] {
        s.Poll(0);
        return s.IsConnected();
    });
}

}  // namespace

class FSocketLoopback : public ::testing::Test {
  protected:
    // The server comes first because the socket needs its port. Accept can follow the client's
    // success, since the system completes a handshake for a listening socket before the server
    // accepts it.
    void SetUp() override {
        ASSERT_TRUE(server.Ok());
        sock = std::make_unique<FSocket>("127.0.0.1", server.Port(), queue, disconnected);
        ASSERT_TRUE(sock->Connect()) << sock->LastError();
        ASSERT_TRUE(Connected(*sock));
        ASSERT_TRUE(server.Accept());
    }
    // Runs before the fixture's members are destroyed, so the socket goes while the queue and the
    // flag it reports to still exist.
    void TearDown() override { sock.reset(); }

    // Waits for both signs, since the flag and the socket's state are separate and a test must not
    // go on between the two changes. The flag is not cleared here, so a test that reconnects has
    // to do that itself.
    bool WaitLost() {
        return WaitFor([&] { return disconnected.load() && !sock->IsConnected(); });
    }

    LoopbackServer server;
    PacketQueue queue;
    std::atomic<bool> disconnected{false};
    // Declared last and therefore destroyed first, which keeps the queue and the flag alive longer
    // than the socket even without TearDown.
    std::unique_ptr<FSocket> sock;
};

TEST_F(FSocketLoopback, ZeroLengthFrameDroppedConnectionStaysUp) {
    // With a length of 0 the end markers follow the two length bytes directly.
    ASSERT_TRUE(server.Write({0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA}));
    // A later message proves the empty frame has been read past.
    ASSERT_TRUE(server.Write(Frame({0x09})));
    ASSERT_TRUE(WaitFor([&] { return !queue.Empty(); }));
    auto p = queue.TryDequeue();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Packet, (Bytes{0x09}));
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(sock->IsConnected());
    EXPECT_FALSE(disconnected.load());
}

TEST_F(FSocketLoopback, OneByteMessageQueued) {
    // The length is sent low byte first: 01 00 means 1, so exactly one payload byte, 02, stands
    // before the end markers.
    ASSERT_TRUE(server.Write({0xAA, 0x55, 0x01, 0x00, 0x02, 0x55, 0xAA}));
    auto p = queue.WaitDequeue(5s);
    ASSERT_TRUE(p);
    // The queued packet holds the payload alone with the read position at its start, so ReadByte
    // yields 2 and not a marker or a length byte.
    EXPECT_EQ(p->iOffset, 0);
    EXPECT_EQ(p->Packet, (Bytes{0x02}));
    EXPECT_EQ(p->ReadByte(), 2);
    EXPECT_TRUE(sock->IsConnected());
    EXPECT_FALSE(disconnected.load());
}

// Streams that end the connection at once; nothing of theirs is queued.
struct BadStream {
    // Becomes the suffix of the generated test name, so it must be unique in the list and is best
    // kept to letters and digits.
    const char* name;
    Bytes bytes;
    FrameError error;
};

// WithParamInterface adds GetParam without bringing in ::testing::Test a second time, which
// TestWithParam would do on top of the fixture.
class FSocketBadStream : public FSocketLoopback, public ::testing::WithParamInterface<BadStream> {};

TEST_P(FSocketBadStream, EndsConnectionAndRaisesDisconnected) {
    ASSERT_TRUE(server.Write(GetParam().bytes));
    ASSERT_TRUE(WaitLost());
    EXPECT_TRUE(queue.Empty());
    // The frame error has to outlive the connection, because it is read here after the loss.
    EXPECT_EQ(sock->LastFrameError(), GetParam().error);
}

// BadFirstByteBeforeFrame shows that the client does not search for the next start marker: one
// stray 55 ends the connection although a whole frame follows. In TrailingMarkers5555 the first
// end marker is right and the second is wrong. LengthFFFF is -1 as a signed 16-bit number and is
// refused before any payload arrives.
INSTANTIATE_TEST_SUITE_P(
    FSocket, FSocketBadStream,
    ::testing::Values(
        BadStream{"BadFirstByte", {0x00}, FrameError::BadStart1},
        BadStream{"BadFirstByteBeforeFrame",
                  {0x55, 0xAA, 0x55, 0x01, 0x00, 0x02, 0x55, 0xAA},
                  FrameError::BadStart1},
        BadStream{"BadSecondByte", {0xAA, 0x00}, FrameError::BadStart2},
        BadStream{
            "TrailingMarkers5555", {0xAA, 0x55, 0x01, 0x00, 0x02, 0x55, 0x55}, FrameError::BadEnd2},
        BadStream{"LengthFFFF", {0xAA, 0x55, 0xFF, 0xFF}, FrameError::NegativeLength}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FSocketLoopback, GoodFrameBeforeBadMarkerIsStillQueued) {
    Bytes s = Frame({0x05, 0x01});
    // The good frame takes 8 bytes, so this ninth byte stands where the next AA is due.
    s.push_back(0x00);
    ASSERT_TRUE(server.Write(s));
    ASSERT_TRUE(WaitLost());
    // No wait is needed: the good frame precedes the bad byte, so it must be queued by the time
    // the loss is visible.
    auto p = queue.TryDequeue();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Packet, (Bytes{0x05, 0x01}));
    EXPECT_TRUE(queue.Empty());
}

TEST_F(FSocketLoopback, TwoFramesInOneSegment) {
    Bytes s = Frame({5, 17, 3});
    const Bytes b = Frame({2, 12});
    // The frames of 9 and 8 bytes go out in a single write of 17, so the client can find the
    // boundary only by counting.
    s.insert(s.end(), b.begin(), b.end());
    ASSERT_TRUE(server.Write(s));
    auto first = queue.WaitDequeue(5s);
    auto second = queue.WaitDequeue(5s);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Packet, (Bytes{5, 17, 3}));
    EXPECT_EQ(second->Packet, (Bytes{2, 12}));
    EXPECT_TRUE(sock->IsConnected());
}

TEST_F(FSocketLoopback, FrameSplitOverSeveralWrites) {
    // A length of 300 needs both length bytes (2C 01), so a reader that lost one of them at a cut
    // would get the size wrong.
    Bytes payload(300);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    const Bytes f = Frame(payload);
    // The frame is 306 bytes long. The cuts fall after the first start marker, after the second,
    // between the length bytes, before the payload, inside the payload and before the last end
    // marker.
    const std::size_t cuts[] = {1, 2, 3, 4, 150, f.size() - 1};
    std::size_t from = 0;
    for (std::size_t to : cuts) {
        ASSERT_TRUE(server.Write(Bytes(f.begin() + static_cast<std::ptrdiff_t>(from),
                                       f.begin() + static_cast<std::ptrdiff_t>(to))));
        from = to;
        // Give the pieces a chance to travel as separate segments.
        std::this_thread::sleep_for(2ms);
        // Nothing may be queued early: even with 305 bytes delivered, the final marker is still
        // unchecked.
        EXPECT_TRUE(queue.Empty());
    }
    ASSERT_TRUE(server.Write(Bytes(f.begin() + static_cast<std::ptrdiff_t>(from), f.end())));
    auto p = queue.WaitDequeue(5s);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Packet, payload);
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(sock->IsConnected());
}

TEST_F(FSocketLoopback, LargestFrameArrivesWhole) {
    // 32767 is the largest value of a signed 16-bit length; one more byte would read as a negative
    // length. The different first and last bytes reveal a shifted or cut payload.
    Bytes payload(32767, 0x5A);
    payload.front() = 1;
    payload.back() = 2;
    ASSERT_TRUE(server.Write(Frame(payload)));
    auto p = queue.WaitDequeue(5s);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Packet, payload);
}

TEST_F(FSocketLoopback, ManyFramesInOrder) {
    // The fixed seed makes every run use the same payloads and cuts.
    std::mt19937 rng(99);
    std::vector<Bytes> sent;
    Bytes stream;
    for (int i = 0; i < 500; ++i) {
        // Sizes run from 1 to 200. Zero is left out because an empty frame is dropped and would
        // never match an entry in sent.
        Bytes p(1 + rng() % 200);
        for (auto& b : p) b = static_cast<std::uint8_t>(rng());
        const Bytes f = Frame(p);
        stream.insert(stream.end(), f.begin(), f.end());
        sent.push_back(std::move(p));
    }
    std::size_t pos = 0;
    while (pos < stream.size()) {
        // Writes of 1 to 3000 bytes ignore the frame borders, so one write may carry many frames
        // or only part of one. The minimum keeps the last write inside the stream.
        const std::size_t n = std::min<std::size_t>(1 + rng() % 3000, stream.size() - pos);
        ASSERT_TRUE(server.Write(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                                       stream.begin() + static_cast<std::ptrdiff_t>(pos + n))));
        pos += n;
    }
    // Reading starts after the last write, so the queue has to hold up to 500 packets in the order
    // they came.
    for (const auto& want : sent) {
        auto p = queue.WaitDequeue(5s);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->Packet, want);
    }
    EXPECT_FALSE(disconnected.load());
}

TEST_F(FSocketLoopback, DisconnectWhileServerSilent) {
    // No data is on its way, so Disconnect has to end the receive thread without help from the
    // server. A disconnect the client asks for is not a loss and leaves the flag down.
    sock->Disconnect();
    EXPECT_FALSE(sock->IsConnected());
    EXPECT_FALSE(disconnected.load());
    bool eof = false;
    // The empty result shows that the client wrote no farewell before it closed.
    EXPECT_TRUE(server.ReadToEnd(eof).empty());
    EXPECT_TRUE(eof);
    // The receive thread is gone for good: nothing can raise the flag later.
    EXPECT_FALSE(disconnected.load());
    sock->DisconnectAsync();  // twice is harmless
    EXPECT_FALSE(disconnected.load());
}

TEST_F(FSocketLoopback, PeerClosingRaisesDisconnected) {
    server.CloseClient();
    ASSERT_TRUE(WaitLost());
    // The stream ended between frames, so the loss is reported without a framing error.
    EXPECT_EQ(sock->LastFrameError(), FrameError::None);
}

TEST_F(FSocketLoopback, PeerResetRaisesDisconnected) {
    server.ResetClient();
    ASSERT_TRUE(WaitLost());
}

TEST_F(FSocketLoopback, EndOfStreamMidFrameRaisesDisconnected) {
    // The header promises 5 payload bytes and only one follows. The unfinished frame must be
    // discarded, not queued short.
    ASSERT_TRUE(server.Write({0xAA, 0x55, 0x05, 0x00, 0x01}));
    server.ShutdownWrite();
    ASSERT_TRUE(WaitLost());
    EXPECT_TRUE(queue.Empty());
}

TEST_F(FSocketLoopback, SendWritesTheFramedImage) {
    FPacket p(FPacket::PacketSize);
    p.AddByte(5);
    p.AddByte(9);
    p.AddByte(3);
    p.AddByte(254);
    EXPECT_TRUE(sock->Send(p));
    EXPECT_TRUE(sock->Send(Message({254})));
    // The first message takes 4 + 6 = 10 bytes and the second 1 + 6 = 7. They follow each other
    // with nothing between them.
    EXPECT_EQ(server.Read(10 + 7), (Bytes{0xAA, 0x55, 0x04, 0x00, 5, 9, 3, 254, 0x55, 0xAA, 0xAA,
                                          0x55, 0x01, 0x00, 0xFE, 0x55, 0xAA}));
    EXPECT_EQ(sock->SentFrames(), 2u);
}

TEST_F(FSocketLoopback, SendAfterLossWritesNothing) {
    // Half-close: the client sees end of stream, and the server could still
    // read anything the client wrote afterwards.
    server.ShutdownWrite();
    ASSERT_TRUE(WaitLost());
    const auto before = sock->SentFrames();
    // True does not mean that anything was written; the unchanged SentFrames count is what shows
    // that the message went nowhere.
    EXPECT_TRUE(sock->Send(Message({5, 9, 1, 254})));
    EXPECT_EQ(sock->SentFrames(), before);
    // Makes sure the client's end is closed, so that ReadToEnd can reach the end of the stream.
    sock->Disconnect();
    bool eof = false;
    EXPECT_TRUE(server.ReadToEnd(eof).empty());
    EXPECT_TRUE(eof);
}

TEST_F(FSocketLoopback, WritingToAClosedPeerNeverKillsTheProcess) {
    server.ResetClient();
    // Whatever the order of loss detection and write failure, every send
    // returns, no SIGPIPE arrives, and the loss is reported.
    for (int i = 0; i < 50; ++i) (void)sock->Send(Message(Bytes(1000, 0x11)));
    ASSERT_TRUE(WaitLost());
    EXPECT_TRUE(sock->Send(Message({1})));
}

TEST(FSocketSend, AServerThatReadsNothingEndsTheConnectionInsteadOfHoldingTheFrames) {
    LoopbackServer server;
    ASSERT_TRUE(server.Ok());
    PacketQueue queue;
    std::atomic<bool> disconnected{false};
    FSocket sock("127.0.0.1", server.Port(), queue, disconnected);
    // Set before Connect and kept short so the test ends quickly. The same figure appears in the
    // error text checked below.
    sock.sendTimeoutMs = 50;
    ASSERT_TRUE(sock.Connect());
    ASSERT_TRUE(Connected(sock));
    ASSERT_TRUE(server.Accept());
    // The server never reads: once both sides' buffers are full a send
    // waits no longer than its bound, and the connection is given up.
    bool ok = true;
    // The limit of 10000 messages is about 300 MB, far more than the socket buffers are expected
    // to take, yet it still ends the loop if no send ever fails.
    for (int i = 0; i < 10000 && ok; ++i) ok = sock.Send(Message(Bytes(30000, 0x22)));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(disconnected.load());
    EXPECT_FALSE(sock.IsConnected());
    EXPECT_NE(sock.LastError().find("took nothing for 50 ms"), std::string::npos)
        << sock.LastError();
}

TEST_F(FSocketLoopback, ReconnectOnTheSameObject) {
    server.CloseClient();
    ASSERT_TRUE(WaitLost());
    // Cleared after the first loss is complete and before the new attempt. Clearing it later could
    // wipe out a loss of the new connection.
    disconnected = false;
    ASSERT_TRUE(sock->Connect());
    ASSERT_TRUE(Connected(*sock));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Write(Frame({7})));
    auto p = queue.WaitDequeue(5s);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Packet, (Bytes{7}));
    EXPECT_FALSE(disconnected.load());
}

TEST_F(FSocketLoopback, ConnectWhileConnectedClosesTheOldConnection) {
    ASSERT_TRUE(sock->Connect());
    ASSERT_TRUE(Connected(*sock));
    bool eof = false;
    // The first accepted connection is closed by the client.
    EXPECT_TRUE(server.ReadToEnd(eof).empty());
    EXPECT_TRUE(eof);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Write(Frame({3})));
    auto p = queue.WaitDequeue(5s);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Packet, (Bytes{3}));
    // Replacing a connection through Connect counts as the client's own doing, so no loss is
    // reported.
    EXPECT_FALSE(disconnected.load());
}

TEST_F(FSocketLoopback, DestructorClosesWithoutReport) {
    // TearDown resets the pointer again, which does nothing on an empty unique_ptr.
    sock.reset();
    EXPECT_FALSE(disconnected.load());
    bool eof = false;
    server.ReadToEnd(eof);
    EXPECT_TRUE(eof);
}

TEST(FSocket, IdleObjectDoesNothing) {
    PacketQueue q;
    std::atomic<bool> flag{false};
    FSocket s("127.0.0.1", 1, q, flag);
    EXPECT_FALSE(s.IsConnected());
    // Sending without a connection returns true but counts no frame, the same as after a loss.
    EXPECT_TRUE(s.Send(Message({254})));
    EXPECT_EQ(s.SentFrames(), 0u);
    s.Disconnect();
    EXPECT_FALSE(flag.load());
    EXPECT_EQ(s.ServerIpAdress(), "127.0.0.1");
    EXPECT_EQ(s.ServerPort(), 1);
}

TEST(FSocket, ConnectRefusedReturnsFalse) {
    int port = 0;
    {
        // The server lives only in this block, so its port has been free a moment ago and has no
        // listener when the client tries it.
        LoopbackServer gone;
        ASSERT_TRUE(gone.Ok());
        port = gone.Port();
    }
    PacketQueue q;
    std::atomic<bool> flag{false};
    FSocket s("127.0.0.1", port, q, flag);
    // A refusal on the loopback address is known at once, so Connect itself returns false and no
    // polling is needed.
    EXPECT_FALSE(s.Connect());
    EXPECT_FALSE(s.ConnectAsync());
    EXPECT_FALSE(s.IsConnected());
    EXPECT_FALSE(s.IsConnecting());
    // The owner learns of it as of a lost connection, with the reason.
    EXPECT_TRUE(flag.load());
    EXPECT_TRUE(s.Dropped());
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // system's wording open.
    EXPECT_EQ(s.DropReason().rfind("connect: ", 0), 0u) << s.DropReason();
    EXPECT_FALSE(s.LastError().empty());
    EXPECT_TRUE(s.Send(Message({1})));
    EXPECT_EQ(s.SentFrames(), 0u);
}

TEST(FSocket, BadPortReturnsFalse) {
    PacketQueue q;
    std::atomic<bool> flag{false};
    // A TCP port has 16 bits. Cut down to that size, 70000 would turn into 4464, so the range must
    // be checked before any conversion.
    FSocket s("127.0.0.1", 70000, q, flag);
    EXPECT_FALSE(s.Connect());
    FSocket t("127.0.0.1", -5, q, flag);
    EXPECT_FALSE(t.Connect());
}

TEST(FSocket, ResolvesAHostName) {
    LoopbackServer server;
    ASSERT_TRUE(server.Ok());
    PacketQueue q;
    std::atomic<bool> flag{false};
    FSocket s("localhost", server.Port(), q, flag);
    ASSERT_TRUE(s.Connect()) << s.LastError();
    // Sent while the name is looked up: held, then written in order.
    EXPECT_TRUE(s.Send(Message({1})));
    EXPECT_TRUE(s.Send(Message({254})));
    ASSERT_TRUE(Connected(s)) << s.LastError();
    ASSERT_TRUE(server.Accept());
    // Two one-byte messages make 7 bytes each, and their order on the wire shows that held
    // messages leave in the order they were sent.
    EXPECT_EQ(server.Read(14), (Bytes{0xAA, 0x55, 0x01, 0x00, 0x01, 0x55, 0xAA, 0xAA, 0x55, 0x01,
                                      0x00, 0xFE, 0x55, 0xAA}));
    EXPECT_EQ(s.SentFrames(), 2u);
    EXPECT_FALSE(flag.load());
}

TEST(FSocket, AnUnknownNameFailsOnThePollerWithoutBlockingIt) {
    PacketQueue q;
    std::atomic<bool> flag{false};
    // The .invalid domain is reserved and never resolves.
    FSocket s("no-such-host.invalid", 11867, q, flag);
    ASSERT_TRUE(s.Connect());
    EXPECT_TRUE(s.IsConnecting());
    // However long the resolver takes, the deadline ends it.
    s.Poll(0);
    s.Poll(FSocket::kConnectSeconds);
    EXPECT_FALSE(s.IsConnecting());
    EXPECT_TRUE(flag.load());
    EXPECT_FALSE(s.IsConnected());
    EXPECT_FALSE(s.DropReason().empty());
}

// The handshake is never answered: Connect returns at once, the attempt
// lives exactly until its deadline on the poller's clock, and what was sent
// meanwhile is never written anywhere.
TEST(FSocket, AnUnansweredHandshakeEndsAtTheDeadlineOfThePollersClock) {
    nettest::FullBacklog lobby;
    ASSERT_TRUE(lobby.Ok());
    PacketQueue q;
    std::atomic<bool> flag{false};
    FSocket s("127.0.0.1", lobby.Port(), q, flag);
    ASSERT_TRUE(s.Connect()) << s.LastError();
    // The test means nothing if the handshake completes, so this checks the precondition first.
    ASSERT_TRUE(s.IsConnecting()) << "the backlog was not full";
    EXPECT_TRUE(s.Send(Message({1, 2})));
    s.Poll(100.0);  // the deadline counts from here
    // With a limit of 5 s the attempt begun at 100 is still alive at 104.99 and ends at exactly
    // 105, so the deadline itself counts as expired.
    s.Poll(100.0 + FSocket::kConnectSeconds - 0.01);
    EXPECT_TRUE(s.IsConnecting());
    EXPECT_FALSE(flag.load());
    s.Poll(100.0 + FSocket::kConnectSeconds);
    EXPECT_FALSE(s.IsConnecting());
    EXPECT_FALSE(s.IsConnected());
    EXPECT_TRUE(flag.load());
    EXPECT_EQ(s.DropReason(), "connect: no answer in 5 s");
    EXPECT_EQ(s.SentFrames(), 0u);
    // A new attempt is a new connection, with a new id.
    const auto first = s.Id();
    flag = false;
    ASSERT_TRUE(s.Connect());
    EXPECT_NE(s.Id(), first);
    EXPECT_FALSE(s.Dropped());
    // Giving up an unfinished attempt by Disconnect is not reported as a loss either.
    s.Disconnect();
    EXPECT_FALSE(flag.load());
}

TEST_F(FSocketLoopback, MessagesCarryTheConnectionsIdAndAnAbandonedOneReportsWhy) {
    ASSERT_TRUE(server.Write(Frame({1})));
    ASSERT_TRUE(server.Write(Frame({2})));
    // Both messages must be in the queue before DropFrom runs, or the count of 2 would depend on
    // timing.
    ASSERT_TRUE(WaitFor([&] { return queue.Size() == 2; }));
    // Messages are matched by connection id, so an id that no message carries removes nothing,
    // while the socket's own id removes both.
    EXPECT_EQ(queue.DropFrom(sock->Id() + 1), 0u);
    EXPECT_EQ(queue.DropFrom(sock->Id()), 2u);
    // Unlike Disconnect, Abandon raises the flag and keeps the given text as the reason, so the
    // owner handles it like any lost connection.
    sock->Abandon("no answer to the sign-in in 15 s");
    EXPECT_TRUE(disconnected.load());
    EXPECT_FALSE(sock->IsConnected());
    EXPECT_EQ(sock->DropReason(), "no answer to the sign-in in 15 s");
    bool eof = false;
    server.ReadToEnd(eof);
    EXPECT_TRUE(eof);
}

TEST(FSocket, Markers) {
    // The end pair is the start pair reversed, so two adjoining frames meet as 55 AA AA 55.
    EXPECT_EQ(FSocket::PACKET_START1, 0xAA);
    EXPECT_EQ(FSocket::PACKET_START2, 0x55);
    EXPECT_EQ(FSocket::PACKET_END1, 0x55);
    EXPECT_EQ(FSocket::PACKET_END2, 0xAA);
}
