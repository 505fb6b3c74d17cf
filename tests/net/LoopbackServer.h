#pragma once
// A tiny TCP server on 127.0.0.1 for the socket tests: one listening socket on
// an ephemeral port, one accepted client at a time, plain blocking writes and
// bounded reads. Everything runs on the test's own thread; the client's
// blocking connect completes against the listen backlog before Accept().
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace nettest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Polls `pred` until it holds or `limit` passes; the bound is generous, the
// usual wait is a few milliseconds.
inline bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class LoopbackServer {
  public:
    LoopbackServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ok_ = listen_ >= 0 && ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
              ::listen(listen_, 8) == 0;
        socklen_t len = sizeof(a);
        if (ok_ && ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port_ = ntohs(a.sin_port);
        }
    }
    ~LoopbackServer() {
        CloseClient();
        if (listen_ >= 0) ::close(listen_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool Ok() const { return ok_ && port_ > 0; }
    int Port() const { return port_; }

    bool Accept(std::chrono::milliseconds limit = 5000ms) {
        CloseClient();
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return false;
        client_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client_ < 0) return false;
        const int one = 1;
        ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        return true;
    }

    bool Write(const Bytes& b) {
        std::size_t off = 0;
        while (off < b.size()) {
            const ssize_t n = ::send(client_, b.data() + off, b.size() - off, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads exactly n bytes, or fewer when the stream ends or the bound passes.
    Bytes Read(std::size_t n, std::chrono::milliseconds limit = 5000ms) {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{client_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
            std::uint8_t buf[4096];
            const ssize_t r = ::recv(client_, buf, std::min(sizeof(buf), n - out.size()), 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }

    // Everything until the client closes; `eof` tells whether it did in time.
    Bytes ReadToEnd(bool& eof, std::chrono::milliseconds limit = 5000ms) {
        Bytes out;
        eof = false;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return out;
            pollfd p{client_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) != 1) return out;
            std::uint8_t buf[4096];
            const ssize_t r = ::recv(client_, buf, sizeof(buf), 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                eof = true;
                return out;
            }
            out.insert(out.end(), buf, buf + r);
        }
    }

    // Half-close: the client sees end of stream, the server can still read.
    void ShutdownWrite() {
        if (client_ >= 0) ::shutdown(client_, SHUT_WR);
    }
    void CloseClient() {
        if (client_ >= 0) ::close(client_);
        client_ = -1;
    }
    // Close with a reset instead of an orderly end.
    void ResetClient() {
        if (client_ < 0) return;
        linger l{1, 0};
        ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        CloseClient();
    }

  private:
    int listen_ = -1;
    int client_ = -1;
    int port_ = 0;
    bool ok_ = false;
};

// A listening socket on 127.0.0.1 that never accepts, its backlog filled by
// two connections of its own: a further handshake is never answered, as a
// lobby behind a dead link would not answer (only loopback is allowed here).
class FullBacklog {
  public:
    FullBacklog() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = listen_ >= 0 && ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
              ::listen(listen_, 0) == 0;
        socklen_t len = sizeof(a);
        if (ok_ && ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        for (int& f : fillers_) {
            f = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (f >= 0) (void)::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        }
    }
    ~FullBacklog() {
        for (int f : fillers_)
            if (f >= 0) ::close(f);
        if (listen_ >= 0) ::close(listen_);
    }
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;

    bool Ok() const { return ok_ && port_ > 0; }
    int Port() const { return port_; }

  private:
    int listen_ = -1;
    int port_ = 0;
    bool ok_ = false;
    int fillers_[2] = {-1, -1};
};

}  // namespace nettest
