#include "net/FSocket.h"

#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace FTServerCore {

namespace {

std::string ErrnoText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// connect() interrupted by a signal goes on in the background; wait for it
// the way a blocking connect would.
int FinishInterruptedConnect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        const int r = ::poll(&p, 1, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        int err = 0;
        socklen_t len = sizeof(err);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
        return err;
    }
}

}  // namespace

FSocket::FSocket(std::string IP, int Port, PacketQueue& queue, std::atomic<bool>& disconnected)
    : serverIpAdress(std::move(IP)), serverPort(Port), queue_(queue), disconnected_(disconnected) {}

FSocket::~FSocket() {
    if (_clientSocket >= 0 || _cThread.joinable()) Disconnect();
}

bool FSocket::Connect() {
    if (_clientSocket >= 0 || _cThread.joinable()) Disconnect();
    sendFailed_ = false;
    dropped_ = false;
    lastOutcome_ = FrameReader::Outcome::Stopped;

    if (serverPort < 0 || serverPort > 65535) {
        lastError_ = "port out of range";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(serverPort);
    const int gai = ::getaddrinfo(serverIpAdress.c_str(), port.c_str(), &hints, &found);
    if (gai != 0 || found == nullptr) {
        lastError_ = std::string("resolve: ") + ::gai_strerror(gai);
        if (found) ::freeaddrinfo(found);
        return false;
    }
    // The first address returned, as the system gives them.
    if (found->ai_family != AF_INET || found->ai_addrlen < sizeof(sockaddr_in)) {
        ::freeaddrinfo(found);
        lastError_ = "resolve: not an IPv4 address";
        return false;
    }
    sockaddr_in addr{};
    std::memcpy(&addr, found->ai_addr, sizeof(addr));
    ::freeaddrinfo(found);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        lastError_ = ErrnoText("socket", errno);
        return false;
    }
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    if (rc < 0) {
        int err = errno;
        if (err == EINTR) err = FinishInterruptedConnect(fd);
        if (err != 0) {
            lastError_ = ErrnoText("connect", err);
            ::close(fd);
            return false;
        }
    }
    // Every Send is one whole message; holding it back for coalescing only
    // adds latency to the keep-alive and the votes.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

    ipep = addr;
    _clientSocket = fd;
    lastFrameError_ = FrameError::None;
    _cWorking = true;
    _disconnect = false;
    try {
        _cThread = std::thread(&FSocket::Listen, this, fd);
    } catch (const std::exception& e) {
        _cWorking = false;
        ::close(fd);
        _clientSocket = -1;
        lastError_ = std::string("thread: ") + e.what();
        return false;
    }
    return true;
}

void FSocket::Disconnect() {
    _disconnect = true;
    _cWorking = false;
    // shutdown, not close, wakes the receive thread out of its blocking recv;
    // the descriptor is closed only after the thread is gone so it cannot be
    // reused under the thread's feet.
    if (_clientSocket >= 0) ::shutdown(_clientSocket, SHUT_RDWR);
    if (_cThread.joinable()) {
        if (_cThread.get_id() == std::this_thread::get_id()) {
            _cThread.detach();
        } else {
            _cThread.join();
        }
    }
    if (_clientSocket >= 0) ::close(_clientSocket);
    _clientSocket = -1;
}

bool FSocket::WriteAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a peer that has gone away gives EPIPE, not SIGPIPE.
        const ssize_t n =
            ::send(_clientSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            lastError_ = ErrnoText("send", errno);
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool FSocket::Send(const FPacket& pData) {
    if (!_cWorking.load()) return true;
    if (!WriteAll(pData.Packet4Socket())) {
        sendFailed_ = true;
        Disconnect();
        _connectionClosedTrigger();
        return false;
    }
    ++sentFrames_;
    return true;
}

void FSocket::_newMessageReceivedTrigger(FPacket _message) {
    queue_.Enqueue(std::move(_message));
}

void FSocket::_connectionClosedTrigger() {
    disconnected_.store(true);
}

void FSocket::Listen(int fd) {
    FrameReader reader;
    const auto source = [fd](std::uint8_t* buf, std::size_t cap) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t n = ::recv(fd, buf, cap, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    };
    // The loop runs while the connection is wanted; it is checked between frames.
    const auto sink = [this](FrameReader::Payload&& payload) {
        if (!_cWorking.load()) return false;
        _newMessageReceivedTrigger(FPacket(std::move(payload)));
        return _cWorking.load();
    };
    if (_cWorking.load()) {
        const FrameReader::Outcome how = reader.Run(source, sink);
        if (how == FrameReader::Outcome::ReadError) lastRecvErrno_ = errno;
        lastOutcome_ = how;
    }
    lastFrameError_ = reader.Error();

    const bool closedByClient = _disconnect.load();
    _cWorking = false;
    if (!closedByClient) {
        dropped_ = true;
        _connectionClosedTrigger();
    }
}

std::string FSocket::DropReason() const {
    if (sendFailed_) return "send failed: " + lastError_;
    if (!dropped_.load()) return {};
    switch (lastOutcome_.load()) {
        case FrameReader::Outcome::EndOfStream:
            return "closed by the server";
        case FrameReader::Outcome::FramingError:
            return "framing error: " + std::string(FrameErrorText(lastFrameError_.load()));
        case FrameReader::Outcome::ReadError:
            return ErrnoText("receive failed", lastRecvErrno_.load());
        case FrameReader::Outcome::Stopped:
            break;
    }
    return "closed";
}

}  // namespace FTServerCore
