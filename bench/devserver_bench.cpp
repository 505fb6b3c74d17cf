// Sign-ins per second against the development server on loopback: each
// iteration opens a connection, signs in and reads the profile up to
// LOBBY_DONE.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "devserver/Server.h"
#include "net/Define.h"
#include "net/FPacket.h"
#include "net/FrameReader.h"

namespace {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;

// Times a complete sign-in over TCP, from connecting to the last message awaited, against a server
// started in this same process. One account is registered over the wire first, and the id and hash
// from the reply go into a sign-in frame that every iteration sends unchanged. Dial hands its
// caller an open socket to close, or -1, and WaitFor feeds received bytes to a FrameReader until
// the wanted payload appears.
int Dial(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Makes a single send call and counts a short write as failure. MSG_NOSIGNAL turns a connection
// closed by the peer into an error result instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const std::vector<std::uint8_t>& b) {
    return ::send(fd, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
}

// Reads until a payload starting with cat, sub; false on a 5 s silence.
bool WaitFor(int fd, FTServerCore::FrameReader& r, std::uint8_t cat, std::uint8_t sub,
             std::vector<std::uint8_t>* out = nullptr) {
    for (;;) {
        // Payloads already buffered are used up before polling: one recv can bring several frames,
        // and waiting first could time out on a message that has already arrived. Those that do
        // not match are dropped.
        while (auto p = r.Next()) {
            if (p->size() >= 2 && (*p)[0] == cat && (*p)[1] == sub) {
                if (out) *out = std::move(*p);
                return true;
            }
        }
        pollfd pf{fd, POLLIN, 0};
        // The 5000 ms start anew with each wait, so they limit a silence and not the whole call.
        if (::poll(&pf, 1, 5000) <= 0) return false;
        std::uint8_t buf[16384];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        r.Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
    }
}

void BM_SignIn(benchmark::State& state) {
    // The process id in the name keeps runs going on at the same time from sharing a database.
    const auto db = (std::filesystem::temp_directory_path() /
                     ("devserver-bench-" + std::to_string(::getpid()) + ".db"))
                        .string();
    std::filesystem::remove(db);
    devserver::Options o;
    // Port 0 lets the system pick a free port, so the real number has to be asked of the server
    // after Start.
    o.port = 0;
    o.db = db;
    o.content = QV_CONTENT_DIR;
    o.maxConnections = 1024;
    o.log = [](const std::string&) {};
    devserver::Server server(o);
    if (!server.Start()) {
        state.SkipWithError(server.Error().c_str());
        return;
    }
    // One account to sign in with.
    std::string id, hash;
    {
        const int fd = Dial(server.Port());
        FPacket p(FPacket::PacketSize);
        p.AddByte(D::FT_LOGIN);
        p.AddByte(D::LOGIN_REGISTER);
        p.AddStr16("bench1");
        p.AddStr16("bench-device");
        p.AddStr16("");
        SendAll(fd, p.Packet4Socket());
        FTServerCore::FrameReader r;
        std::vector<std::uint8_t> reply;
        if (fd < 0 || !WaitFor(fd, r, D::FT_LOGIN, D::LOGIN_REGISTER, &reply)) {
            state.SkipWithError("register failed");
            return;
        }
        FPacket rp(std::move(reply));
        // Reading starts at index 3, past the category, the sub-code and one more byte, where the
        // two strings begin.
        rp.iOffset = 3;
        id = rp.ReadStr16();
        hash = rp.ReadStr16();
        ::close(fd);
    }
    FPacket signin(FPacket::PacketSize);
    signin.AddByte(D::FT_LOGIN);
    signin.AddByte(D::LOGIN_SIGNIN);
    signin.AddStr16(id);
    signin.AddStr16(hash);
    signin.AddStr16("bench-device");
    signin.AddStr16("");
    signin.AddStr16("model");
    signin.AddStr16("os");
    const auto frame = signin.Packet4Socket();
    for (auto _ : state) {
        const int fd = Dial(server.Port());
        // Each connection gets its own reader, so bytes left over from the previous one cannot mix
        // with this stream.
        FTServerCore::FrameReader r;
        if (fd < 0 || !SendAll(fd, frame) || !WaitFor(fd, r, D::FT_LOBBY, D::LOBBY_DONE)) {
            state.SkipWithError("sign-in failed");
            // Leaving by break rather than return still reaches the server's stop and the removal
            // of the files below.
            if (fd >= 0) ::close(fd);
            break;
        }
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
    server.Stop();
    std::filesystem::remove(db);
    // SQLite in write-ahead mode keeps these two files beside the database. Removing one that does
    // not exist just returns false.
    std::filesystem::remove(db + "-wal");
    std::filesystem::remove(db + "-shm");
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
