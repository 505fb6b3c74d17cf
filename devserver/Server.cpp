/*
 * Runs a development game server on the loopback address, with one background thread that owns an
 * epoll loop. Bytes from a connection pass from Drain through Consume and Receive to Handle, which
 * picks a message table by category, connection kind and sign-in state. Replies are only queued by
 * SendRaw, then written in FlushUnsent near the end of the turn. Closing works the same way: Drop
 * marks a connection and Reap later releases it, so references stay usable within a turn. The
 * mutex mu covers a whole turn except the wait in epoll. Start opens the sockets before the thread
 * exists, and Stop joins the thread before it closes them.
 */
#include "devserver/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <random>

#include "devserver/ContentLoader.h"
#include "devserver/ServerImpl.h"
#include "net/Define.h"
#include "protocol/Reader.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {

// Reads the current flags first, so setting O_NONBLOCK leaves the others as they were.
bool NonBlocking(int fd) {
    const int fl = fcntl(fd, F_GETFL, 0);
    return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}

// A listening socket on 127.0.0.1 only; port 0 takes a free one.
int ListenLoopback(int port, int& bound, std::string& err) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    // Lets a restarted server bind its port again while old connections still linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    // A backlog as deep as the system allows: a burst of players connecting
    // at once (a room's worth, hundreds after a restart) would otherwise see
    // their handshakes dropped and retried a second later.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, SOMAXCONN) != 0 ||
        !NonBlocking(fd)) {
        // The message is built before close, which may overwrite errno.
        err = "bind 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    // With port 0 the number is chosen during bind, so it has to be read back from the socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    bound = ntohs(a.sin_port);
    return fd;
}

const char* CategoryName(std::uint8_t c) {
    switch (c) {
        case D::FT_LOGIN:
            return "FT_LOGIN";
        case D::FT_LOBBY:
            return "FT_LOBBY";
        case D::FT_ROOM:
            return "FT_ROOM";
        case D::FT_GAME:
            return "FT_GAME";
        case D::FT_SHOP:
            return "FT_SHOP";
        case D::FT_FRIEND:
            return "FT_FRIEND";
        case D::FT_REPORT:
            return "FT_REPORT";
        default:
            return "?";
    }
}

// Game ports travel in a room reply as a signed 16-bit number, so every game
// server must listen below 32768. The kernel hands out free ports from the
// ephemeral range (usually above that), so with no port asked for we probe a
// range below it ourselves; bind refuses a taken port, which also keeps
// servers of parallel test processes apart.
int ListenLowFree(int& bound, std::string& err) {
    constexpr int kLow = 12000;
    // The span includes kMaxGamePort itself: with a top port of 32767 it is 32768 - 12000 = 20768
    // ports.
    constexpr int kSpan = kMaxGamePort + 1 - kLow;
    // One cursor for the whole process, so successive calls go on from the last port tried instead
    // of starting over. With that span, process 1000 starts at 12000 + 7919000 % 20768 = 18392 and
    // process 1001 at 26311. The value is unsigned, so wrapping round is well defined.
    static std::atomic<unsigned> cursor{static_cast<unsigned>(::getpid()) * 7919u};
    for (int tries = 0; tries < kSpan; ++tries) {
        const int port = kLow + static_cast<int>(cursor.fetch_add(1) % kSpan);
        std::string e;
        const int fd = ListenLoopback(port, bound, e);
        if (fd >= 0) return fd;
        err = e;
    }
    // Wraps the reason of the last failed attempt; those of earlier attempts are overwritten on
    // the way.
    err = "no free game port below " + std::to_string(kMaxGamePort + 1) + " (" + err + ")";
    return -1;
}

}  // namespace

// Counted afresh from the seats on each call, so there is no separate total to keep in step. Bots
// count here, but not in Humans.
int Room::Used() const {
    int n = 0;
    for (const auto& s : seats) n += s.used ? 1 : 0;
    return n;
}

int Room::Humans() const {
    int n = 0;
    for (const auto& s : seats) n += (s.used && !s.bot) ? 1 : 0;
    return n;
}

// Brings the options into range once, so that later code can divide by speed and count on at least
// one game server.
Server::Impl::Impl(Options o) : opt(std::move(o)) {
    // NaN compares false with everything, so the test against zero would let it through; isfinite
    // catches it, and infinity too.
    if (opt.speed <= 0 || !std::isfinite(opt.speed)) opt.speed = 1.0;
    if (opt.bots < 0) opt.bots = 0;
    if (opt.bots > 9) opt.bots = 9;
    if (opt.gameServers < 1) opt.gameServers = 1;
    io = std::make_unique<IoPool>(std::clamp(opt.ioThreads, 0, 16));
    lobbyRng = rules::Random(opt.seed);
    std::random_device entropy;
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // Unlike lobbyRng, which starts from the configured seed, this generator is meant to differ
    // between runs. One draw fills the upper 32 bits and another the lower; the clock and process
    // id still vary the seed where random_device yields a fixed sequence.
    codeRng = rules::Random((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^ ticks ^
                            static_cast<std::uint64_t>(::getpid()));
}

void Server::Impl::Log(const std::string& line) const {
    if (opt.log) {
        opt.log(line);
    } else {
        std::cerr << "devserver: " << line << '\n';
    }
}

// Each kind has its own window of at least one second. The first kLogBurst lines in it are written
// and the rest only counted. That count is reported by the first line of the same kind to arrive
// after the window has run out, not by a timer.
void Server::Impl::LogLimited(const char* kind, const std::string& line) {
    const std::int64_t now = Now();
    LogWindow& w = logWindows[kind];
    if (now - w.start >= 1000) {
        if (w.suppressed > 0)
            Log(std::to_string(w.suppressed) + " more '" + kind + "' lines left out");
        w = {now, 0, 0};
    }
    if (w.shown >= kLogBurst) {
        ++w.suppressed;
        return;
    }
    ++w.shown;
    Log(line);
}

// Milliseconds from an arbitrary start, so only differences between two readings mean anything.
// The steady clock keeps timeouts unaffected when the system time is changed; opt.clockMs replaces
// it entirely.
std::int64_t Server::Impl::Now() const {
    if (opt.clockMs) return opt.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Turns game seconds into real milliseconds: 10 seconds at speed 4 become 2500 ms.
std::int64_t Server::Impl::Ms(double seconds) const {
    return static_cast<std::int64_t>(std::llround(seconds * 1000.0 / opt.speed));
}

// Rounds up and never gives 0 for a positive duration, then caps at 255 to fit one byte. At speed
// 4, 9 seconds are 2.25 and give 3, and 1 second gives 1.
std::uint8_t Server::Impl::Secs(double seconds) const {
    if (seconds <= 0) return 0;
    const double s = std::ceil(seconds / opt.speed);
    return static_cast<std::uint8_t>(std::clamp(s, 1.0, 255.0));
}

// Rounds to the nearest second, unlike Secs: at speed 4, 9 seconds give 2, and 1 second gives 0.
int Server::Impl::ToldSecs(double seconds) const {
    if (seconds <= 0) return 0;
    return static_cast<int>(std::clamp<long long>(std::llround(seconds / opt.speed), 0, 255));
}

// Unreadable content tables are not fatal, since a fallback catalogue takes their place. A
// database that does not open is, and leaves its reason in error.
bool Server::Impl::OpenStorage() {
    std::string contentErr;
    auto summary = LoadContentSummary(opt.content, contentErr);
    if (!summary) {
        Log("content tables not readable (" + contentErr + "); using a stand-in catalogue");
        summary = ContentSummary::Fallback();
    }
    catalogue = Catalogue::Build(*summary);

    if (!store.Open(opt.db.empty() ? std::string(":memory:") : opt.db)) {
        error = "database " + opt.db + ": " + store.Error();
        return false;
    }
    return true;
}

// On failure this returns with whatever it had opened still held in the members; Start then calls
// CloseAll to release it. Each listener is therefore stored as soon as it exists.
bool Server::Impl::Open() {
    if (!OpenStorage()) return false;
    // Game servers take the ports right after the lobby, so the highest is port + gameServers.
    // With a limit of 32767 and two game servers, the lobby may be at most 32765.
    if (opt.port != 0 && opt.port + opt.gameServers > kMaxGamePort) {
        error = "lobby port " + std::to_string(opt.port) + " puts game servers on ports up to " +
                std::to_string(opt.port + opt.gameServers) +
                ", but the client reads a game port as a signed 16-bit number: choose a lobby port "
                "of at most " +
                std::to_string(kMaxGamePort - opt.gameServers);
        return false;
    }
    int bound = 0;
    int fd = ListenLoopback(opt.port, bound, error);
    if (fd < 0) return false;
    // The lobby has to be the first entry, because Server::Port reads listeners[0].
    listeners.push_back({fd, bound, ConnKind::Lobby, 0});
    const int lobbyPort = bound;
    for (int i = 0; i < opt.gameServers; ++i) {
        // With a fixed lobby port of 5000 the game servers get 5001, 5002 and so on. Without one,
        // each probes the low range, as a port chosen by the kernel could be too high for the
        // client.
        fd = opt.port == 0 ? ListenLowFree(bound, error)
                           : ListenLoopback(lobbyPort + 1 + i, bound, error);
        if (fd < 0) return false;
        listeners.push_back({fd, bound, ConnKind::Game, i});
    }
    // A negative port turns the news listener off, while 0 takes a free port.
    if (opt.newsPort >= 0) {
        fd = ListenLoopback(opt.newsPort, bound, error);
        if (fd < 0) return false;
        listeners.push_back({fd, bound, ConnKind::Http, 0});
    }
    int pipefd[2];
    // Stop writes to this pipe to end a wait in epoll early. It must be non-blocking, because Loop
    // reads it until nothing is left and would otherwise hang on the empty pipe.
    if (pipe2(pipefd, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    wakeRead = pipefd[0];
    wakeWrite = pipefd[1];
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0) {
        error = std::string("epoll: ") + std::strerror(errno);
        return false;
    }
    // The tag tells Loop what an event belongs to: 0 is the wake pipe, kListenerTag combined with
    // an index is a listener, and anything else is a connection id. An id must therefore never be
    // 0 or reach the tag bit.
    Watch(wakeRead, 0, EPOLLIN, EPOLL_CTL_ADD);
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        Watch(listeners[i].fd, kListenerTag | i, EPOLLIN, EPOLL_CTL_ADD);
        listeners[i].watched = true;
    }
    return true;
}

// The callers here ask for level-triggered events, so data left unread is reported again on the
// next wait. Drain and Accept rely on this when they stop early.
void Server::Impl::Watch(int fd, std::uint64_t tag, std::uint32_t events, int op) {
    epoll_event e{};
    e.events = events;
    e.data.u64 = tag;
    if (epoll_ctl(epollFd, op, fd, &e) != 0 && op != EPOLL_CTL_DEL)
        LogLimited("epoll", std::string("epoll_ctl: ") + std::strerror(errno));
}

// Also cleans up after an Open that failed halfway, hence the checks for -1. Resetting the
// descriptors afterwards keeps a second call from closing a number that has since been reused.
void Server::Impl::CloseAll() {
    for (auto& [id, c] : conns) {
        if (c->fd >= 0) close(c->fd);
    }
    conns.clear();
    connCount = 0;
    for (auto& l : listeners) {
        if (l.fd >= 0) close(l.fd);
    }
    listeners.clear();
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
    wakeRead = wakeWrite = -1;
    if (epollFd >= 0) close(epollFd);
    epollFd = -1;
    rooms.clear();
    roomCount = 0;
    store.Close();
}

// The pointer holds until Reap erases the connection. Code that outlives a turn should keep the id
// and look it up again, as the unsent list does.
Conn* Server::Impl::Find(int connId) {
    auto it = conns.find(connId);
    return it == conns.end() ? nullptr : it->second.get();
}

// Returns the reason to refuse a new connection, or nullopt to take it. The limits are tested in
// the order total, kind, address, and the first one reached supplies the text. Connections marked
// as closing still count until Reap removes them.
std::optional<std::string> Server::Impl::Refusal(ConnKind kind, std::uint32_t address) const {
    int ofKind = 0, ofAddress = 0;
    for (const auto& [id, c] : conns) {
        ofKind += c->kind == kind ? 1 : 0;
        ofAddress += c->address == address ? 1 : 0;
    }
    const auto limit = [](int n, const char* what) {
        return "limit of " + std::to_string(n) + what + " reached";
    };
    // The newcomer is not in conns yet, so >= is the right test: with a limit of 8, the eighth is
    // taken and the ninth refused.
    if (static_cast<int>(conns.size()) >= opt.maxConnections) return limit(opt.maxConnections, "");
    const int kindCap = kind == ConnKind::Lobby  ? opt.maxLobbyConnections
                        : kind == ConnKind::Game ? opt.maxGameConnections
                                                 : opt.maxNewsConnections;
    const char* kindName = kind == ConnKind::Lobby  ? " lobby connections"
                           : kind == ConnKind::Game ? " game connections"
                                                    : " news connections";
    if (ofKind >= kindCap) return limit(kindCap, kindName);
    if (ofAddress >= opt.maxConnectionsPerAddress)
        return limit(opt.maxConnectionsPerAddress, " connections from one address");
    return std::nullopt;
}

// Takes connections until accept4 fails, which on this non-blocking socket is the normal end once
// the queue is empty. A refused peer is accepted and closed at once, so it does not stay in the
// queue ahead of others.
void Server::Impl::Accept(Listener& l) {
    for (;;) {
        sockaddr_in peer{};
        socklen_t peerLen = sizeof peer;
        const int fd = accept4(l.fd, reinterpret_cast<sockaddr*>(&peer), &peerLen,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The process or system is out of descriptors or memory, so trying again at once would
            // fail the same way. Loop puts the listener back after restUntil. Other errors simply
            // end this round.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                LogLimited("accept failed", std::string("accept: ") + std::strerror(errno) +
                                                "; port " + std::to_string(l.port) +
                                                " rests for 250 ms");
                l.restUntil = Now() + 250;
                // Readable while nothing can be accepted: out of the set
                // until the rest is over, so the loop sleeps meanwhile.
                if (l.watched) {
                    Watch(l.fd, 0, 0, EPOLL_CTL_DEL);
                    l.watched = false;
                }
            }
            return;
        }
        const std::uint32_t address = ntohl(peer.sin_addr.s_addr);
        if (auto why = Refusal(l.kind, address)) {
            LogLimited("connection refused", "connection refused: " + *why);
            close(fd);
            continue;
        }
        const int one = 1;
        // Sends small messages at once instead of holding them back to be merged with later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Conn>();
        c->id = nextConnId++;
        c->fd = fd;
        c->kind = l.kind;
        c->address = address;
        c->roomId = 0;
        c->opened = c->windowStart = Now();
        // A negative seat marks a game connection that has not signed in yet; Handle then accepts
        // nothing from it but the opening login.
        if (l.kind == ConnKind::Game) c->seat = -1;
        // The game server a connection came in on is only a hint; rooms are
        // found by the reservation of the account that signs in.
        Watch(fd, static_cast<std::uint64_t>(c->id), EPOLLIN, EPOLL_CTL_ADD);
        conns.emplace(c->id, std::move(c));
        connCount = conns.size();
    }
}

// A lastHeard of 0 means no whole message has come yet, and such a connection is measured from
// when it opened. Receive updates the time per complete message, so trickling single bytes does
// not extend it. These limits are real seconds and are not scaled by speed.
void Server::Impl::ExpireConnections(std::int64_t now) {
    const auto first = static_cast<std::int64_t>(opt.firstMessageSeconds * 1000);
    const auto idle = static_cast<std::int64_t>(opt.idleSeconds * 1000);
    for (auto& [id, c] : conns) {
        if (c->closing) continue;
        if (c->lastHeard == 0 && now - c->opened >= first) {
            Drop(*c, "no whole message within " + std::to_string(first / 1000) + " s");
        } else if (c->lastHeard != 0 && now - c->lastHeard >= idle) {
            Drop(*c, "silent for " + std::to_string(idle / 1000) + " s");
        }
    }
}

// Only queues the bytes; nothing reaches the socket until FlushUnsent, Flush or Reap runs. Replies
// made in one turn thus go out together.
void Server::Impl::SendRaw(Conn& c, std::span<const std::uint8_t> bytes) {
    if (c.fd < 0) return;
    // Counts only the bytes still waiting, not the part before outPos that has already gone out.
    if (c.out.size() - c.outPos + bytes.size() > opt.maxOutBuffer) {
        Drop(c, "send buffer full (the peer does not read)");
        return;
    }
    c.out.insert(c.out.end(), bytes.begin(), bytes.end());
    // The flag keeps an id from entering the list twice. FlushUnsent depends on that: a repeated
    // id would have two pool threads writing the same connection.
    if (!c.unsent) {
        c.unsent = true;
        unsent.push_back(c.id);
    }
}

// Works from ids, as a queued connection may have been erased since. The socket writes run in
// parallel, each on its own connection. AfterWrite follows on the calling thread, since it can
// change the epoll set and write to the log, which are shared.
void Server::Impl::FlushUnsent() {
    std::vector<Conn*> due;
    due.reserve(unsent.size());
    for (const int id : unsent) {
        if (Conn* c = Find(id)) {
            c->unsent = false;
            due.push_back(c);
        }
    }
    unsent.clear();
    io->ForEach(due.size(), [&](std::size_t i) { WriteOut(*due[i]); });
    for (Conn* c : due) AfterWrite(*c);
}

void Server::Impl::Send(Conn& c, const FPacket& p) {
    const auto frame = p.Packet4Socket();
    SendRaw(c, frame);
}

// Does nothing if the connection has gone, so callers may pass an id they stored earlier.
void Server::Impl::SendTo(int connId, const FPacket& p) {
    if (Conn* c = Find(connId)) Send(*c, p);
}

void Server::Impl::Flush(Conn& c) {
    WriteOut(c);
    AfterWrite(c);
}

// Touches nothing but its own connection, which lets FlushUnsent run it on pool threads. Keep
// logging, Drop and Watch out of it. Sent bytes are skipped by moving outPos; AfterWrite tidies
// the buffer.
void Server::Impl::WriteOut(Conn& c) {
    while (c.fd >= 0 && c.outPos < c.out.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would end the process.
        const ssize_t n =
            ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
        if (n > 0) {
            c.outPos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        // Any other result means the connection is broken, so the rest is discarded and Reap will
        // close it.
        c.closing = true;
        c.out.clear();
        c.outPos = 0;
        return;
    }
}

// Frees the sent part of the buffer. A short sent prefix stays in place to avoid moving the rest
// after each write. With 100000 bytes queued and 70000 sent, the prefix is over 65536, so the
// remaining 30000 move to the front.
void Server::Impl::AfterWrite(Conn& c) {
    if (c.outPos == c.out.size()) {
        c.out.clear();
        c.outPos = 0;
    } else if (c.outPos > 65536) {
        c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.outPos));
        c.outPos = 0;
    }
    // Writability is asked for only while bytes wait for the peer.
    const bool waiting = c.outPos < c.out.size();
    // An idle socket is nearly always writable, so leaving EPOLLOUT on would wake the loop without
    // pause. The call is made only when the state changes.
    if (c.fd >= 0 && waiting != c.watchingOut) {
        c.watchingOut = waiting;
        Watch(c.fd, static_cast<std::uint64_t>(c.id), waiting ? EPOLLIN | EPOLLOUT : EPOLLIN,
              EPOLL_CTL_MOD);
    }
}

// Marks the connection and throws away its unsent output, but frees nothing, so callers may go on
// using the reference and loops over conns stay valid. Only the first reason is logged.
void Server::Impl::Drop(Conn& c, const std::string& why) {
    if (!c.closing)
        LogLimited("connection closed", "connection " + std::to_string(c.id) + " closed: " + why);
    c.closing = true;
    c.out.clear();
    c.outPos = 0;
}

// Runs on pool threads, so it only moves bytes into this connection's inbox and leaves their
// handling to Consume. What stays in the kernel past the share is reported by epoll again next
// turn.
void Server::Impl::Drain(Conn& c) {
    // A turn reads at most 64 KB of one connection, so one flooding peer
    // cannot hold up the others.
    constexpr std::size_t kTurnShare = 8 * 8192;
    std::uint8_t buf[8192];
    while (c.fd >= 0 && !c.closing && !c.peerClosed && c.inbox.size() < kTurnShare) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.inbox.insert(c.inbox.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c.peerClosed = true;  // the end of the stream, or a broken one
    }
}

// Handles what Drain collected, one connection at a time on the loop thread. The bytes are
// processed before peerClosed becomes closing, so messages sent just before a hang-up still count.
void Server::Impl::Consume(Conn& c) {
    if (!c.inbox.empty() && !c.closing) {
        if (c.kind == ConnKind::Http) {
            c.http.append(reinterpret_cast<const char*>(c.inbox.data()), c.inbox.size());
            OnHttp(c);
        } else {
            Receive(c, c.inbox);
        }
    }
    c.inbox.clear();
    if (c.inbox.capacity() > 16384) c.inbox.shrink_to_fit();  // after a flood
    if (c.peerClosed) c.closing = true;
}

// Feed may take only part of the input, so feeding and taking out whole messages alternate until
// the input is used up. An incomplete message stays in the reader for the next turn.
void Server::Impl::Receive(Conn& c, std::span<const std::uint8_t> in) {
    while (!in.empty() && !c.closing) {
        const std::size_t used = c.reader.Feed(in);
        in = in.subspan(used);
        while (auto payload = c.reader.Next()) {
            // The previous message may have caused a Drop; those behind it must not run.
            if (c.closing) break;
            // Kept at 1 or more because 0 means "never heard", and a replaced clock may start at
            // 0.
            c.lastHeard = std::max<std::int64_t>(Now(), 1);
            FPacket p(std::move(*payload));
            Handle(c, p);
        }
        if (c.reader.Failed()) {
            Drop(c, std::string("bad framing: ") + std::string(FrameErrorText(c.reader.Error())));
            return;
        }
    }
}

// Applies the rate limit, then chooses a table from the category, the connection kind and whether
// it is signed in or seated. A request that does not fit its connection leaves the table null and
// is ignored.
void Server::Impl::Handle(Conn& c, FPacket& p) {
    const std::int64_t now = Now();
    // A fixed window that opens with the first message at least a second after the last one
    // opened. Keep-alives count too, since the limit is tested before the category is read. With a
    // limit of 100, the 101st message in a window is the first one dropped.
    if (now - c.windowStart >= 1000) {
        c.windowStart = now;
        c.windowCount = 0;
        c.windowLogged = false;
    }
    if (++c.windowCount > opt.maxMessagesPerSecond) {
        ++dropped;
        if (!c.windowLogged) {
            Log("connection " + std::to_string(c.id) + ": more than " +
                std::to_string(opt.maxMessagesPerSecond) + " messages a second; dropping");
            c.windowLogged = true;
        }
        return;
    }
    const std::uint8_t category = p.ReadByte();  // a payload has at least one byte
    if (category == D::FT_ALIVETIMER) {
        ++keepAlives;
        return;
    }
    Call x{*this, c, CategoryName(category)};
    // Declared outside the switch because x.a points into it and must stay valid until Dispatch
    // returns.
    std::optional<Account> signedIn;
    const Table* table = nullptr;
    switch (category) {
        case D::FT_LOGIN:
            // A fresh game connection may say only who it is, and nothing after.
            if (c.kind == ConnKind::Lobby) table = &LoginTable();
            if (c.kind != ConnKind::Lobby && c.seat < 0) table = &GameOpenTable();
            break;
        case D::FT_LOBBY:
        case D::FT_ROOM:
        case D::FT_SHOP:
            if (c.kind != ConnKind::Lobby) break;
            signedIn = Signed(c, x.category);
            if (!signedIn) return;
            x.a = &*signedIn;
            table = category == D::FT_LOBBY  ? &LobbyTable()
                    : category == D::FT_ROOM ? &RoomTable()
                                             : &ShopTable();
            break;
        case D::FT_FRIEND:
            // Friend messages are accepted on lobby connections and on seated game connections;
            // both also need an account.
            if (c.kind != ConnKind::Lobby && c.seat < 0) break;
            if (c.account.empty()) {
                Log("ignored FT_FRIEND from connection " + std::to_string(c.id) +
                    ": not signed in");
                return;
            }
            table = &FriendTable();
            break;
        case D::FT_GAME:
            if (c.kind == ConnKind::Lobby || c.seat < 0) break;
            // The room may be null, in which case the message is ignored.
            x.room = RoomOf(c);
            if (x.room) table = &GameTable();
            break;
        case D::FT_REPORT:
            if (c.kind != ConnKind::Lobby && c.seat >= 0) table = &ReportTable();
            break;
        default:
            break;  // nothing else is a request
    }
    if (table == nullptr) return;
    const protocol::Outcome o = table->Dispatch(x, p);
    // A sign-in or room request the server does not know is a broken client,
    // not a newer one: it counts as malformed.
    if (o.Ignored() && (category == D::FT_LOGIN || category == D::FT_ROOM)) {
        ++dropped;
        Log(std::string("dropped malformed ") + x.category + " from connection " +
            std::to_string(c.id) + ": failed on 'sub-code': unknown sub-code " +
            std::to_string(o.sub));
    }
}

// Falls back to the category name when the outcome does not name a message.
void Server::Impl::LogDrop(const Call& x, const protocol::Outcome& o) {
    ++dropped;
    Log(std::string("dropped malformed ") + (o.message != nullptr ? o.message : x.category) +
        " from connection " + std::to_string(x.c.id) + ": failed on '" + o.field +
        "': " + o.reason);
}

// Each turn reads, handles messages, expires connections, advances matches, writes, and only then
// reaps. Connections are erased solely in that last step, so the pointers in ready hold until
// then. The lock is free during epoll_wait, which is when WithStore gets its chance.
void Server::Impl::Loop() {
    std::vector<epoll_event> events(256);
    while (!stopping.load()) {
        {
            std::lock_guard lock(mu);
            const std::int64_t now = Now();
            for (std::size_t i = 0; i < listeners.size(); ++i) {
                Listener& l = listeners[i];
                if (l.watched || l.restUntil > now) continue;
                Watch(l.fd, kListenerTag | i, EPOLLIN, EPOLL_CTL_ADD);
                l.watched = true;
            }
        }
        // Matches move on their own clock; 20 ms keeps high --speed smooth.
        const int rc = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), 20);
        // An interrupted wait is not an error: rc is -1, the event loop below runs zero times, and
        // the turn still advances the matches.
        if (rc < 0 && errno != EINTR) {
            Log(std::string("epoll_wait: ") + std::strerror(errno));
            break;
        }
        std::lock_guard lock(mu);
        for (int i = 0; i < rc; ++i) {
            const std::uint64_t tag = events[static_cast<std::size_t>(i)].data.u64;
            const std::uint32_t ev = events[static_cast<std::size_t>(i)].events;
            if (tag == 0) {
                char b[64];
                // Empties the pipe; a byte left in it would end each following wait at once.
                while (read(wakeRead, b, sizeof b) > 0) {
                }
                continue;
            }
            if (tag & kListenerTag) {
                const std::size_t at = static_cast<std::size_t>(tag & ~kListenerTag);
                if (at < listeners.size() && listeners[at].watched) Accept(listeners[at]);
                continue;
            }
            Conn* c = Find(static_cast<int>(tag));
            if (!c) continue;
            // Hang-ups and errors take the read path as well, where recv reports the end of the
            // stream. Epoll gives one event per descriptor, so no connection is listed twice for
            // the parallel reads.
            if (ev & (EPOLLIN | EPOLLHUP | EPOLLERR)) ready.push_back(c);
            if (ev & EPOLLOUT) Flush(*c);
        }
        // The reads of a burst in parallel, then its messages in the order
        // epoll gave the connections, one at a time.
        io->ForEach(ready.size(), [&](std::size_t i) { Drain(*ready[i]); });
        for (Conn* c : ready) Consume(*c);
        ready.clear();
        // Comes after the messages are handled, so one that arrived this turn still saves its
        // connection from the timeout.
        ExpireConnections(Now());
        Tick();
        FlushUnsent();
        Reap();
        if (voice) voice->Poll();
        if (voiceAuthority) {
            SyncVoice();
            voiceAuthority->Poll(static_cast<double>(Now()) / 1000.0);
            PollChat();
        }
    }
}

void Server::Impl::Reap() {
    // Close what has finished, after its last bytes went out.
    for (auto it = conns.begin(); it != conns.end();) {
        Conn& c = *it->second;
        if (c.closing) {
            // A last attempt to send what is queued, such as a final reply; what the socket does
            // not take now is lost.
            Flush(c);
            if (c.kind == ConnKind::Game) OnGameClosed(c);
            if (c.kind == ConnKind::Lobby && !c.account.empty()) {
                auto l = lobbyOf.find(c.account);
                // A later sign-in may have pointed the account at a newer connection, and that
                // entry must survive the old one's end.
                if (l != lobbyOf.end() && l->second == c.id) lobbyOf.erase(l);
            }
            if (c.fd >= 0) {
                shutdown(c.fd, SHUT_RDWR);
                close(c.fd);
            }
            it = conns.erase(it);
            connCount = conns.size();
        } else {
            ++it;
        }
    }
}

// ---- Server ----

Server::Server(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() {
    Stop();
}

// Returns true without doing anything if the thread already exists. After a failure everything
// opened is closed again and Error gives the reason.
bool Server::Start() {
    if (impl_->thread.joinable()) return true;
    if (!impl_->Open()) {
        impl_->CloseAll();
        return false;
    }
    // Done before the thread starts, because Loop uses voice and voiceAuthority from its first
    // turn.
    StartVoice();
    impl_->stopping = false;
    impl_->thread = std::thread([this] { impl_->Loop(); });
    return true;
}

// Voice is optional: if it fails to start, the reason is kept in voiceError and the game server
// runs without it. The callbacks capture Impl by reference, which holds because Impl owns both
// voice objects.
void Server::StartVoice() {
    Impl& m = *impl_;
    if (!m.opt.voice) return;
    // A copy, so the options stay intact for another Start after a Stop.
    VoiceHostOptions v = *m.opt.voice;
    if (!v.log) v.log = [&m](const std::string& line) { m.Log(line); };
    m.voice = std::make_unique<VoiceHost>(std::move(v));
    if (!m.voice->Start()) {
        m.voiceError = m.voice->Error();
        m.voice.reset();
        m.Log("no voice server (" + m.voiceError + "); running without voice");
        return;
    }
    VoiceAuthorityOptions a;
    a.endpoint = [&m]() -> std::optional<VoiceEndpoint> {
        if (!m.voice || !m.voice->Running()) return std::nullopt;
        return VoiceEndpoint{m.voice->Host(), m.voice->Port(), m.voice->SuperUserPassword()};
    };
    a.log = [&m](const std::string& line) { m.LogLimited("voice authority", line); };
    m.voiceAuthority = std::make_unique<VoiceAuthority>(std::move(a));
}

// Sets the flag first and then wakes the loop, which would otherwise notice only when its 20 ms
// wait ends.
void Server::Stop() {
    if (!impl_->thread.joinable()) return;
    impl_->stopping = true;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = write(impl_->wakeWrite, &b, 1);
    // Join before taking mu: the loop needs the lock to finish its turn, so holding it here would
    // deadlock.
    impl_->thread.join();
    impl_->roomChats.clear();
    // The authority goes before the voice host, because its endpoint callback reads that host.
    impl_->voiceAuthority.reset();
    impl_->voice.reset();
    std::lock_guard lock(impl_->mu);
    impl_->CloseAll();
}

const std::string& Server::Error() const {
    return impl_->error;
}

// Gives 0 when no listeners are open, that is before Start and after Stop.
int Server::Port() const {
    return impl_->listeners.empty() ? 0 : impl_->listeners[0].port;
}

int Server::GamePort(int index) const {
    for (const auto& l : impl_->listeners) {
        if (l.kind == ConnKind::Game && l.gameServer == index) return l.port;
    }
    return 0;
}

int Server::NewsPort() const {
    for (const auto& l : impl_->listeners) {
        if (l.kind == ConnKind::Http) return l.port;
    }
    return 0;
}

std::string Server::AdsVerifyUrl() const {
    const int port = NewsPort();
    if (port == 0) return "";
    return "http://127.0.0.1:" + std::to_string(port) + kAdsVerifyPath;
}

// Gives nullptr both when voice never started and when it has stopped since.
const VoiceHost* Server::Voice() const {
    return impl_->voice && impl_->voice->Running() ? impl_->voice.get() : nullptr;
}

std::string Server::VoiceError() const {
    if (impl_->voice && !impl_->voice->Running()) return "the voice server stopped";
    return impl_->voiceError;
}

// Waits for the loop's current turn to end and holds the next one up while f runs, so f should be
// short. It must not call Stop, which would wait for a thread that is itself waiting for mu.
void Server::WithStore(const std::function<void(Store&)>& f) {
    std::lock_guard lock(impl_->mu);
    f(impl_->store);
}

const Catalogue& Server::GetCatalogue() const {
    return impl_->catalogue;
}
// This and the counters below are atomic, so they can be read without mu while the loop runs.
std::size_t Server::Connections() const {
    return impl_->connCount.load();
}
std::size_t Server::Rooms() const {
    return impl_->roomCount.load();
}
std::uint64_t Server::MatchesFinished() const {
    return impl_->matchesFinished.load();
}
std::uint64_t Server::MessagesDropped() const {
    return impl_->dropped.load();
}
std::uint64_t Server::KeepAlives() const {
    return impl_->keepAlives.load();
}

}  // namespace devserver
