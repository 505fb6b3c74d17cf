#pragma once
// One development server per fuzzing process, without sockets, on a clock the
// input moves. Two players are signed in and seated in one room before the
// inputs start, so requests that need an account, a room or a running match
// reach their handlers; bots fill the other seats and the match plays on
// while the inputs talk. Opening the storage, the accounts and the room costs
// far more than a request, so the server is kept across inputs, as a real
// one serves one client after another, and built again every few hundred
// inputs so that what they leave (rooms, friends, rows) stays bounded.
//
// A message input is a list of chunks: a selector byte, a length byte, that
// many bytes. Selector bits 0-1 pick the connection (alice's lobby, alice's
// game, bob's lobby, bob's game); bit 2 set feeds the bytes raw into the
// connection's framing, clear sends them as one framed message; bits 3-7 move
// the clock on by that many multiples of 50 ms first. A connection the server
// closed is replaced by a fresh one that has not signed in. QV_FUZZ_LOG=1 in
// the environment prints the server's log lines.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/ServerImpl.h"
#include "net/FPacket.h"

namespace fuzzdev {

using devserver::Conn;
using devserver::ConnKind;
using Impl = devserver::Server::Impl;
using Bytes = std::vector<std::uint8_t>;

inline Bytes Frame(std::span<const std::uint8_t> payload) {
    Bytes out;
    out.reserve(payload.size() + 6);
    out.push_back(0xAA);
    out.push_back(0x55);
    out.push_back(static_cast<std::uint8_t>(payload.size()));
    out.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    for (std::uint8_t b : payload) out.push_back(b);
    out.push_back(0x55);
    out.push_back(0xAA);
    return out;
}

class Harness {
  public:
    Harness() : impl_(MakeOptions()) {}

    bool Open() {
        if (!impl_.OpenStorage()) return false;
        alice_ = Account("alice", "secret-a");
        bob_ = Account("bob1", "secret-b");
        for (int i = 0; i < 4; ++i)
            ids_[static_cast<std::size_t>(i)] =
                NewConn(i % 2 == 0 ? ConnKind::Lobby : ConnKind::Game);
        SitDown(0, alice_, "secret-a");
        SitDown(2, bob_, "secret-b");
        return true;
    }

    void Chunk(std::uint8_t selector, std::span<const std::uint8_t> bytes) {
        clock_ += static_cast<std::int64_t>(selector >> 3) * 50;
        const int which = selector & 3;
        if (selector & 4) {
            Feed(which, bytes);
        } else if (!bytes.empty()) {
            Feed(which, Frame(bytes));
        }
        Settle();
    }

    // Lets whatever match the input left running play on a while: a few
    // minutes of match time at the server's speed.
    void PlayOut() {
        for (int i = 0; i < 8; ++i) {
            clock_ += 500;
            Settle();
        }
    }

    // An HTTP request on a fresh connection of the news port, answered and
    // closed as the poll loop does once the request's head is in.
    void Http(std::string_view request) {
        Conn& c = *impl_.Find(NewConn(ConnKind::Http));
        c.http.assign(request);
        impl_.OnHttp(c);
        c.closing = true;
        Settle();
    }

  private:
    devserver::Options MakeOptions() {
        devserver::Options o;
        o.port = 0;
        o.db = ":memory:";
        o.content = QV_CONTENT_DIR;
        o.speed = 1000;
        o.botWaitSeconds = 60;  // 60 ms at this speed: both players sit down first
        o.seed = 1;
        o.maxMessagesPerSecond = 1 << 30;
        o.moderators = {"alice"};
        // Quiet unless asked: thousands of inputs a second would drown the output.
        static const bool verbose = std::getenv("QV_FUZZ_LOG") != nullptr;
        o.log = [](const std::string& line) {
            if (verbose) std::fprintf(stderr, "devserver: %s\n", line.c_str());
        };
        o.clockMs = [this] { return clock_; };
        return o;
    }

    std::string Account(const std::string& nick, const std::string& secret) {
        devserver::Account a;
        a.nick = nick;
        a.coins = 100000;
        a.gems = 1000;
        a.chalices = 3;
        a.level = 20;
        impl_.store.CreateAccount(a, secret);
        for (auto item : impl_.catalogue.Starters()) impl_.store.AddOwned(a.id, item);
        return a.id;
    }

    int NewConn(ConnKind kind) {
        auto c = std::make_unique<Conn>();
        c->id = impl_.nextConnId++;
        c->kind = kind;  // fd stays -1: everything sent to it is discarded
        c->windowStart = impl_.Now();
        const int id = c->id;
        impl_.conns.emplace(id, std::move(c));
        return id;
    }

    void Feed(int which, std::span<const std::uint8_t> bytes) {
        Conn* c = impl_.Find(ids_[static_cast<std::size_t>(which)]);
        if (c && !c->closing) impl_.Receive(*c, bytes);
    }
    void Send(int which, const FTServerCore::FPacket& p) { Feed(which, p.Packet4Socket()); }

    void Settle() {
        impl_.Tick();
        impl_.Reap();
        for (int i = 0; i < 4; ++i) {
            auto& id = ids_[static_cast<std::size_t>(i)];
            if (!impl_.Find(id)) id = NewConn(i % 2 == 0 ? ConnKind::Lobby : ConnKind::Game);
        }
    }

    // Signs in on lobby connection `lobby`, asks for a normal room and opens
    // the game connection after it.
    void SitDown(int lobby, const std::string& id, const std::string& secret) {
        Send(lobby, protocol::Encode(protocol::login::SignInRequest{.id = id,
                                                                    .hash = secret,
                                                                    .deviceId = "fuzz",
                                                                    .reserved = "fuzz",
                                                                    .deviceModel = "fuzz",
                                                                    .operatingSystem = "fuzz"}));
        Send(lobby, protocol::Encode(protocol::room::NormalRequest{}));
        Send(lobby + 1, protocol::Encode(protocol::login::GameOpen{.id = id, .hash = secret}));
        Settle();
    }

    std::int64_t clock_ = 1000000;
    Impl impl_;
    std::string alice_, bob_;
    std::array<int, 4> ids_{};
};

// The shared server; a fresh one every kRebuildEvery inputs.
inline constexpr int kRebuildEvery = 256;
inline Harness* Shared() {
    static std::unique_ptr<Harness> h;
    static int inputs = 0;
    if (!h || ++inputs % kRebuildEvery == 0) {
        h.reset();
        h = std::make_unique<Harness>();
        if (!h->Open()) return nullptr;
    }
    return h.get();
}

// One message input; `only` (when not negative) sends every chunk to that
// connection, whatever its selector says.
inline void RunChunks(std::span<const std::uint8_t> in, int only) {
    Harness* h = Shared();
    if (h == nullptr) return;
    while (in.size() >= 2) {
        std::uint8_t selector = in[0];
        if (only >= 0) selector = static_cast<std::uint8_t>((selector & ~3) | only);
        const std::size_t n = std::min<std::size_t>(in[1], in.size() - 2);
        h->Chunk(selector, in.subspan(2, n));
        in = in.subspan(2 + n);
    }
    h->PlayOut();
}

}  // namespace fuzzdev
