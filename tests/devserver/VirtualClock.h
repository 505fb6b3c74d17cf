#pragma once
// A development server on a clock only the test moves, and the ways to know
// that the server has caught up with it without waiting on the real clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "protocol/Notice.h"

namespace devtest {

// A bare loopback socket, optionally from another loopback address, that
// sends only what the test writes on it.
class RawConn {
  public:
    explicit RawConn(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &src.sin_addr);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&src), sizeof src) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConn() { ::close(fd_); }
    RawConn(const RawConn&) = delete;
    RawConn& operator=(const RawConn&) = delete;

    bool Connected() const { return connected_; }
    void Write(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // True once the server has closed it (it sends these sockets nothing).
    bool Closed() {
        pollfd pf{fd_, POLLIN, 0};
        if (::poll(&pf, 1, 10000) <= 0) return false;
        char b[64];
        return ::recv(fd_, b, sizeof b, 0) <= 0;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

class VirtualClockFixture : public DevServerFixture {
  protected:
    devserver::Options Virtual() {
        auto o = Defaults();
        o.clockMs = [now = now_] { return now->load(); };
        // Every step of the clock costs a few messages.
        o.maxMessagesPerSecond = 1 << 30;
        return o;
    }
    void StartVirtual(devserver::Options o) {
        for (auto& p : pulse_) p.reset();
        Start(std::move(o));
        for (auto& p : pulse_) p = std::make_unique<DevClient>(Port());
        Settle();
    }
    std::int64_t Now() const { return now_->load(); }

    // A round trip on each of the test's two lobby connections. The second
    // request is sent after the first answer, so the server's loop reads it
    // in a later turn than the one that answered the first (that turn had
    // already polled); the deadlines, room timers and closes due at the
    // clock's time in that turn are done when the second answer comes. (Two
    // requests on one connection can both be read in the same turn.)
    void Settle() {
        for (auto& p : pulse_) ASSERT_TRUE(NothingMoreThan(*p));
    }
    void Advance(std::int64_t ms) {
        *now_ += ms;
        Settle();
    }

    // The same through a seated game connection (a report of one's own seat
    // is refused and changes nothing): its round trip, the test's lobby's,
    // and its own again, which brings in what the room sent in between. What
    // arrived before the answers is kept, with the clock's time, in `seen`
    // (or dropped, when not `keep`).
    void SettleGame(DevClient& game, int seat, bool keep = true) {
        protocol::report::Report own{.seat = static_cast<std::uint8_t>(seat)};
        own.causes.fill(true);
        for (int i = 0; i < 2; ++i) {
            if (i == 1) {
                ASSERT_TRUE(NothingMoreThan(*pulse_[0]));
            }
            game.Send(own);
            ASSERT_TRUE(game.Expect(D::FT_NOTICE, D::NOTICE_REPORTFAIL));
        }
        if (keep) {
            for (auto& m : game.skipped) seen.emplace_back(Now(), std::move(m));
        }
        game.skipped.clear();
    }
    // Steps the clock until `game` has received FT_GAME `sub`; false when it
    // does not come within `steps` steps.
    bool StepUntil(DevClient& game, int seat, std::uint8_t sub, std::int64_t stepMs, int steps) {
        for (int i = 0; i < steps; ++i) {
            *now_ += stepMs;
            SettleGame(game, seat);
            for (const auto& [at, m] : seen) {
                if (m.size() >= 2 && m[0] == D::FT_GAME && m[1] == sub) return true;
            }
        }
        return false;
    }

    // Opens the game connection a room reply names and sits down; the seat,
    // or -1 when the server refused.
    int SitDown(DevClient& game, const Bytes& reply, const Creds& creds) {
        auto r = Read(reply);
        r.ReadStr16();
        const int port = r.ReadUInt16();
        if (!game.Connect(port)) return -1;
        game.Send(login::GameOpen{.id = creds.id, .hash = creds.hash});
        auto me = game.Expect(D::FT_GAME, D::GAME_MYINFO);
        if (!me) return -1;
        auto m = Read(*me);
        m.ReadStr16();
        m.ReadStr16();
        return m.ReadByte();
    }

    std::shared_ptr<std::atomic<std::int64_t>> now_ =
        std::make_shared<std::atomic<std::int64_t>>(1000000);
    std::unique_ptr<DevClient> pulse_[2];
    std::vector<std::pair<std::int64_t, Bytes>> seen;
};

}  // namespace devtest
