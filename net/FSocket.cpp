/*
 * Runs an IPv4 connection through lookup, non-blocking connect, framed traffic and teardown.
 * Connect either goes straight to StartConnect with a numeric address or leaves a lookup for Poll
 * to collect; both routes meet in Established, which starts Listen and then flushes the held
 * frames. Connect, Poll, Send and Disconnect share unguarded members and belong on one thread,
 * while Listen reports back through atomics and the queue. Every failure path closes through
 * Disconnect first and then raises the flag.
 */
#include "net/FSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace FTServerCore {

// A name being looked up on its own thread. The thread owns a share of this
// and nothing else, so a socket that stops waiting just lets go of it.
struct FSocket::Resolving {
    std::mutex mutex;
    // Set together with ok, addr and error under the mutex, so a poller that sees done also sees a
    // complete result.
    bool done = false;
    bool ok = false;
    sockaddr_in addr{};
    std::string error;
};

namespace {

// The error number comes in as an argument, so errno is read before the string building here could
// change it. ECONNREFUSED with "connect" gives "connect: Connection refused".
std::string ErrnoText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// Shared by all sockets and incremented before use, so the first id is 1 and 0 stays free.
std::atomic<std::uint64_t> nextId{0};

}  // namespace

// The slow lookup runs before the lock is taken, so Poll can only wait for the short copy of the
// result. The arguments are the thread's own copies, which lets it outlive the socket.
void FSocket::Resolve(std::shared_ptr<Resolving> out, std::string host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int gai = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    std::lock_guard lock(out->mutex);
    out->done = true;
    if (gai != 0 || found == nullptr) {
        out->error = std::string("resolve: ") + ::gai_strerror(gai);
    } else if (found->ai_family != AF_INET || found->ai_addrlen < sizeof(sockaddr_in)) {
        // The first address returned, as the system gives them.
        out->error = "resolve: not an IPv4 address";
    } else {
        // Copied out by value because the list that found points into is freed below.
        std::memcpy(&out->addr, found->ai_addr, sizeof(sockaddr_in));
        out->ok = true;
    }
    if (found) ::freeaddrinfo(found);
}

// The queue and the flag are kept as references, so both must outlive the socket.
FSocket::FSocket(std::string IP, int Port, PacketQueue& queue, std::atomic<bool>& disconnected)
    : serverIpAdress(std::move(IP)), serverPort(Port), queue_(queue), disconnected_(disconnected) {}

// A receive loop that ended by itself still leaves a joinable thread, and destroying one of those
// would terminate the program.
FSocket::~FSocket() {
    if (_clientSocket >= 0 || _cThread.joinable() || connecting_) Disconnect();
}

bool FSocket::Connect() {
    if (_clientSocket >= 0 || _cThread.joinable() || connecting_) Disconnect();
    sendFailed_ = false;
    dropped_ = false;
    abandoned_.clear();
    lastOutcome_ = FrameReader::Outcome::Stopped;
    // A new id for each attempt keeps messages still queued from an earlier connection
    // distinguishable from the new ones.
    id_ = ++nextId;
    connecting_ = true;
    started_ = false;

    // Checked before the cast to 16 bits, which would silently turn 65536 into 0.
    if (serverPort < 0 || serverPort > 65535) {
        Fail("connect: port out of range");
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(serverPort));
    if (::inet_pton(AF_INET, serverIpAdress.c_str(), &addr.sin_addr) == 1)
        return StartConnect(addr);

    // A name can take the resolver many seconds; the frames go on meanwhile.
    resolving_ = std::make_shared<Resolving>();
    try {
        std::thread(&FSocket::Resolve, resolving_, serverIpAdress, serverPort).detach();
    } catch (const std::exception& e) {
        Fail(std::string("resolve: ") + e.what());
        return false;
    }
    return true;
}

bool FSocket::StartConnect(const sockaddr_in& addr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        Fail(ErrnoText("socket", errno));
        return false;
    }
    // The system would retry an unanswered handshake for about two minutes;
    // two retries (about 7 s) bound it even for a caller that stops polling.
    const int retries = 2;
    ::setsockopt(fd, IPPROTO_TCP, TCP_SYNCNT, &retries, sizeof(retries));
    ipep = addr;
    // Stored before connecting, so that a failure below reaches Disconnect with the descriptor and
    // closes it.
    _clientSocket = fd;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0)
        return Established();
    // After EINTR the handshake carries on in the background just as after EINPROGRESS, so neither
    // is a failure.
    if (errno != EINPROGRESS && errno != EINTR) {
        Fail(ErrnoText("connect", errno));
        return false;
    }
    // A peer on this machine has usually answered (or refused) by now.
    pollfd p{fd, POLLOUT, 0};
    // The zero timeout makes this a glance: without an answer yet, the attempt stays open and Poll
    // takes over.
    if (::poll(&p, 1, 0) != 1) return true;
    int err = 0;
    socklen_t len = sizeof(err);
    // Being writable only says that the handshake has ended; SO_ERROR tells whether it succeeded.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err != 0) {
        Fail(ErrnoText("connect", err));
        return false;
    }
    return Established();
}

bool FSocket::Established() {
    const int fd = _clientSocket;
    // From here on the receive thread blocks in recv and Send writes whole.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Every Send is one whole message; holding it back for coalescing only
    // adds latency to the keep-alive and the votes.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us. A send
    // that times out fails with EAGAIN, which WriteAll reports as a stalled server.
    const timeval wait{sendTimeoutMs / 1000, (sendTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));

    connecting_ = false;
    lastFrameError_ = FrameError::None;
    // Must be set before the thread starts, because Listen skips its loop when it finds the flag
    // down.
    _cWorking = true;
    _disconnect = false;
    try {
        _cThread = std::thread(&FSocket::Listen, this, fd, id_);
    } catch (const std::exception& e) {
        _cWorking = false;
        Fail(std::string("thread: ") + e.what());
        return false;
    }
    // Moved to a local first: Disconnect clears held_, which would pull the list out from under
    // this loop if a write fails.
    std::vector<std::vector<std::uint8_t>> held = std::move(held_);
    held_.clear();
    for (const auto& bytes : held) {
        if (!WriteAll(bytes)) {
            sendFailed_ = true;
            Disconnect();
            _connectionClosedTrigger();
            return false;
        }
        ++sentFrames_;
    }
    return true;
}

void FSocket::Poll(double now) {
    if (!connecting_) return;
    // With a first Poll at 100.0, the attempt is given up at the first Poll from 105.0 on, unless
    // it has ended by then.
    if (!started_) {
        started_ = true;
        startedAt_ = now;
    }
    if (resolving_) {
        bool done = false, ok = false;
        sockaddr_in addr{};
        std::string error;
        {
            std::lock_guard lock(resolving_->mutex);
            done = resolving_->done;
            ok = resolving_->ok;
            addr = resolving_->addr;
            error = resolving_->error;
        }
        if (done) {
            resolving_.reset();
            if (!ok) return Fail(error);
            addr.sin_port = htons(static_cast<std::uint16_t>(serverPort));
            // Returns if the attempt failed or connected at once; a handshake still pending falls
            // through to the deadline check.
            if (!StartConnect(addr) || !connecting_) return;
        }
    } else if (_clientSocket >= 0) {
        pollfd p{_clientSocket, POLLOUT, 0};
        if (::poll(&p, 1, 0) == 1) {
            int err = 0;
            socklen_t len = sizeof(err);
            if (::getsockopt(_clientSocket, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
            if (err != 0) return Fail(ErrnoText("connect", err));
            Established();
            return;
        }
    }
    if (now - startedAt_ >= kConnectSeconds) Fail("connect: no answer in 5 s");
}

// Disconnect marks the close as wanted and joins the receive thread, so the drop is recorded here
// after that thread has finished.
void FSocket::Fail(const std::string& why) {
    Disconnect();
    lastError_ = why;
    abandoned_ = why;
    dropped_ = true;
    _connectionClosedTrigger();
}

void FSocket::Abandon(const std::string& why) {
    Fail(why);
}

void FSocket::Disconnect() {
    // Raised before the shutdown, so that Listen, once woken, takes the end of the stream for a
    // requested close and reports no drop.
    _disconnect = true;
    _cWorking = false;
    connecting_ = false;
    resolving_.reset();
    held_.clear();
    // shutdown, not close, wakes the receive thread out of its blocking recv;
    // the descriptor is closed only after the thread is gone so it cannot be
    // reused under the thread's feet.
    if (_clientSocket >= 0) ::shutdown(_clientSocket, SHUT_RDWR);
    if (_cThread.joinable()) {
        // A thread cannot join itself, so a call from the receive thread detaches it instead.
        if (_cThread.get_id() == std::this_thread::get_id()) {
            _cThread.detach();
        } else {
            _cThread.join();
        }
    }
    if (_clientSocket >= 0) ::close(_clientSocket);
    _clientSocket = -1;
}

// Loops because send may take only part: if 60 of 100 bytes go out, the next call starts at byte
// 60 with 40 left. The send timeout applies to each call, not to the whole message.
bool FSocket::WriteAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a peer that has gone away gives EPIPE, not SIGPIPE.
        const ssize_t n =
            ::send(_clientSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            lastError_ =
                errno == EAGAIN || errno == EWOULDBLOCK
                    ? "send: the server took nothing for " + std::to_string(sendTimeoutMs) + " ms"
                    : ErrnoText("send", errno);
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool FSocket::Send(const FPacket& pData) {
    if (connecting_) {
        // Held already framed, so the caller's packet need not live on; it is counted in
        // sentFrames_ only when Established writes it.
        held_.push_back(pData.Packet4Socket());
        if (onSend) onSend(pData);
        return true;
    }
    if (!_cWorking.load()) return true;
    if (onSend) onSend(pData);
    // A failed write may have left half a frame on the wire, after which no further message could
    // be framed correctly, so the connection is closed.
    if (!WriteAll(pData.Packet4Socket())) {
        sendFailed_ = true;
        Disconnect();
        _connectionClosedTrigger();
        return false;
    }
    ++sentFrames_;
    return true;
}

// Uses id_ as it stands at the call, whereas Listen tags with the id handed to it at the start.
void FSocket::_newMessageReceivedTrigger(FPacket _message) {
    queue_.Enqueue(std::move(_message), id_);
}

void FSocket::_connectionClosedTrigger() {
    disconnected_.store(true);
}

// The descriptor and id come by value, so the loop does not read the main thread's plain members.
void FSocket::Listen(int fd, std::uint64_t id) {
    FrameReader reader;
    const auto source = [fd](std::uint8_t* buf, std::size_t cap) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t n = ::recv(fd, buf, cap, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    };
    // The loop runs while the connection is wanted; it is checked between frames.
    const auto sink = [this, id](FrameReader::Payload&& payload) {
        // Tested on both sides of the enqueue: a payload completed after a close is not queued,
        // and a close during the enqueue is noticed at once.
        if (!_cWorking.load()) return false;
        queue_.Enqueue(FPacket(std::move(payload)), id);
        return _cWorking.load();
    };
    if (_cWorking.load()) {
        const FrameReader::Outcome how = reader.Run(source, sink);
        // errno belongs to this thread, so it is saved for DropReason to read on another, and
        // before the outcome that refers to it.
        if (how == FrameReader::Outcome::ReadError) lastRecvErrno_ = errno;
        lastOutcome_ = how;
    }
    lastFrameError_ = reader.Error();

    const bool closedByClient = _disconnect.load();
    _cWorking = false;
    // The outcome and frame error are stored before dropped_, so whoever sees the flag finds the
    // reason ready. The descriptor stays open until Disconnect closes it.
    if (!closedByClient) {
        dropped_ = true;
        _connectionClosedTrigger();
    }
}

// The most specific cause wins: a recorded reason, then a failed send, then the way the receive
// loop ended. The send is tested before dropped_ because Send does not set that flag itself.
std::string FSocket::DropReason() const {
    if (!abandoned_.empty()) return abandoned_;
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
