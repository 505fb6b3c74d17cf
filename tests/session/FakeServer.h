#pragma once
// A scriptable lobby (or game) server on loopback for client tests: listens on
// 127.0.0.1 with a port of the system's choosing, accepts any number of
// connections one after another, records every frame each connection sends
// and sends whatever the test tells it to. Header-only so that every test
// folder can use it: #include "session/FakeServer.h".
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "net/Define.h"
#include "net/FPacket.h"
#include "net/FrameReader.h"

namespace qvtest {

class FakeServer {
  public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::chrono::milliseconds kWait{5000};

    FakeServer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd_ < 0) throw std::runtime_error("FakeServer: socket");
        const int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0 ||
            ::listen(listenFd_, 16) < 0)
            throw std::runtime_error("FakeServer: bind/listen");
        socklen_t len = sizeof(addr);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    }

    ~FakeServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        ::shutdown(listenFd_, SHUT_RDWR);
        if (acceptThread_.joinable()) acceptThread_.join();
        ::close(listenFd_);
        std::vector<std::shared_ptr<Conn>> conns;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            conns = conns_;
        }
        for (auto& c : conns) ::shutdown(c->fd, SHUT_RDWR);
        for (auto& c : conns) {
            if (c->reader.joinable()) c->reader.join();
            ::close(c->fd);
        }
    }

    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }

    std::size_t Connections() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return conns_.size();
    }
    // Waits (bounded) until at least n connections have been accepted.
    bool WaitConnections(std::size_t n, std::chrono::milliseconds timeout = kWait) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return conns_.size() >= n; });
    }
    // Waits (bounded) until connection `conn` has sent at least n frames.
    bool WaitFrames(std::size_t conn, std::size_t n, std::chrono::milliseconds timeout = kWait) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            return conn < conns_.size() && conns_[conn]->frames.size() >= n;
        });
    }
    // Waits (bounded) until connection `conn` has been closed by the client.
    bool WaitClosed(std::size_t conn, std::chrono::milliseconds timeout = kWait) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout,
                                 [&] { return conn < conns_.size() && conns_[conn]->closed; });
    }

    // The payloads connection `conn` has sent so far, in order.
    std::vector<Bytes> Frames(std::size_t conn) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return conn < conns_.size() ? conns_[conn]->frames : std::vector<Bytes>{};
    }
    // The marker a test sends through the client after what it wants to read
    // back: no category of the protocol, so nothing else is ever equal to it.
    static inline const Bytes kMarker{250, 238};
    // The frames connection `conn` sent after the first `seen` up to the
    // marker (which the caller has sent last), keep-alives left out; `seen`
    // moves past the marker. Frames arrive in order, so once the marker is
    // there so is everything sent before it.
    std::vector<Bytes> FramesUpToMarker(std::size_t conn, std::size_t& seen) {
        std::vector<Bytes> out;
        for (;;) {
            if (!WaitFrames(conn, seen + 1)) {
                ADD_FAILURE() << "no marker from connection " << conn;
                return out;
            }
            const auto all = Frames(conn);
            bool found = false;
            for (std::size_t i = seen; i < all.size(); ++i) {
                if (all[i] == kMarker) {
                    found = true;
                } else if (all[i] != Bytes{FTServerCore::Define::FT_ALIVETIMER}) {
                    out.push_back(all[i]);
                }
            }
            seen = all.size();
            if (found) return out;
        }
    }
    // Every byte connection `conn` has sent so far.
    Bytes Raw(std::size_t conn) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return conn < conns_.size() ? conns_[conn]->raw : Bytes{};
    }

    // Sends a message (framed) or raw bytes on connection `conn`.
    bool Send(std::size_t conn, const FTServerCore::FPacket& p) {
        return SendRaw(conn, p.Packet4Socket());
    }
    bool SendRaw(std::size_t conn, const Bytes& bytes) {
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (conn >= conns_.size()) return false;
            fd = conns_[conn]->fd;
        }
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Closes connection `conn` from the server side.
    void Close(std::size_t conn) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (conn < conns_.size()) ::shutdown(conns_[conn]->fd, SHUT_RDWR);
    }

  private:
    struct Conn {
        int fd = -1;
        std::thread reader;
        Bytes raw;
        std::vector<Bytes> frames;
        bool closed = false;
    };

    void AcceptLoop() {
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_ || (errno != EINTR && errno != ECONNABORTED)) return;
                continue;
            }
            auto c = std::make_shared<Conn>();
            c->fd = fd;
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            conns_.push_back(c);
            c->reader = std::thread([this, c] { ReadLoop(*c); });
            changed_.notify_all();
        }
    }

    void ReadLoop(Conn& c) {
        FTServerCore::FrameReader framing;
        std::uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof(buf), 0);
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            if (n <= 0) {
                c.closed = true;
                changed_.notify_all();
                return;
            }
            const std::span<const std::uint8_t> in(buf, static_cast<std::size_t>(n));
            c.raw.insert(c.raw.end(), in.begin(), in.end());
            framing.Feed(in);
            while (auto p = framing.Next()) c.frames.push_back(std::move(*p));
            changed_.notify_all();
        }
    }

    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Conn>> conns_;
    bool stopping_ = false;
};

}  // namespace qvtest
