#pragma once
// A raw loopback client for the development server's tests: a blocking TCP
// socket, framed sends, and reads bounded by a generous timeout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/Define.h"
#include "net/FPacket.h"
#include "net/FrameReader.h"
#include "protocol/Friend.h"
#include "protocol/Game.h"
#include "protocol/KeepAlive.h"
#include "protocol/Lobby.h"
#include "protocol/Login.h"
#include "protocol/Report.h"
#include "protocol/Room.h"
#include "protocol/Shop.h"

namespace devtest {

using FTServerCore::FPacket;
namespace D = FTServerCore::Define;
using Bytes = std::vector<std::uint8_t>;
// Well-formed messages are built from their definitions; Msg stays for the
// broken ones a test writes byte by byte on purpose.
namespace friends = protocol::friends;
namespace game = protocol::game;
namespace lobby = protocol::lobby;
namespace login = protocol::login;
namespace room = protocol::room;
namespace shop = protocol::shop;

inline FPacket Msg(std::uint8_t cat, std::uint8_t sub) {
    FPacket p(FPacket::PacketSize);
    p.AddByte(cat);
    p.AddByte(sub);
    return p;
}

class DevClient {
  public:
    DevClient() = default;
    explicit DevClient(int port) { Connect(port); }
    ~DevClient() { Close(); }
    DevClient(const DevClient&) = delete;
    DevClient& operator=(const DevClient&) = delete;

    bool Connect(int port) {
        Close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        reader_.Reset();
        eof_ = false;
        return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool SendRaw(const Bytes& b) {
        std::size_t off = 0;
        while (off < b.size()) {
            const ssize_t n = ::send(fd_, b.data() + off, b.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool Send(const FPacket& p) { return SendRaw(p.Packet4Socket()); }
    // Message M as its definition writes it.
    template <typename M>
    bool Send(const M& m) {
        return Send(protocol::Encode(m));
    }

    // The next payload, or nothing when the timeout passes or the server closed.
    std::optional<Bytes> Next(int timeoutMs = 10000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (auto p = reader_.Next()) return p;
            if (eof_ || reader_.Failed()) return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return std::nullopt;
            pollfd pf{fd_, POLLIN, 0};
            if (::poll(&pf, 1, static_cast<int>(left)) <= 0) continue;
            std::uint8_t buf[8192];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                eof_ = true;
                continue;
            }
            reader_.Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
        }
    }

    // Reads until a message of this category and sub-code arrives; the
    // messages passed over are kept in `skipped`.
    std::optional<Bytes> Expect(std::uint8_t cat, std::uint8_t sub, int timeoutMs = 10000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return std::nullopt;
            auto p = Next(static_cast<int>(left));
            if (!p) return std::nullopt;
            if (p->size() >= 2 && (*p)[0] == cat && (*p)[1] == sub) return p;
            skipped.push_back(std::move(*p));
        }
    }

    // True once the server has closed the connection (within the timeout).
    bool ClosedByPeer(int timeoutMs = 10000) {
        while (Next(timeoutMs)) {
        }
        return eof_ || reader_.Failed();
    }

    std::vector<Bytes> skipped;

  private:
    int fd_ = -1;
    FTServerCore::FrameReader reader_;
    bool eof_ = false;
};

// A received payload, read with the FPacket rules; the cursor after the sub-code.
inline FPacket Read(const Bytes& b, int skip = 2) {
    FPacket p{Bytes(b)};
    p.iOffset = skip;
    return p;
}

}  // namespace devtest
