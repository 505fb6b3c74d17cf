#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DevClient.h"
#include "devserver/Catalogue.h"
#include "devserver/Server.h"
#include "devserver/Store.h"
#include "engine/Sha256.h"
#include "voice/AccessToken.h"

namespace devtest {

// One HTTP exchange on loopback: the raw reply, empty when nothing came.
inline std::string HttpGet(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return "";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, 10000) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// A verification query as the advertising back end sends it: the fields,
// then the signature over them.
inline std::string SignAdQuery(const std::string& fields,
                               const std::string& key = devserver::kDevelopmentAdsKey) {
    return fields + "&signature=" + engine::ToHex(voice::HmacSha256(key, fields));
}

// The status code of a verification GET with this query ("?..." or empty).
inline int AdStatus(int newsPort, const std::string& query) {
    const std::string reply =
        HttpGet(newsPort, "GET /ads/verify" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    if (reply.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::stoi(reply.substr(9, 3));
}

struct Creds {
    std::string id;
    std::string hash;
};

// Starts a development server on free loopback ports with its database in a
// fresh temporary file, and collects its log lines.
class DevServerFixture : public ::testing::Test {
  protected:
    devserver::Options Defaults() {
        devserver::Options o;
        o.port = 0;
        o.db = dbPath_;
        o.newsPort = 0;
        o.content = QV_CONTENT_DIR;
        o.speed = 1000;
        o.botWaitSeconds = 0.05;
        o.seed = 7;
        o.log = [this](const std::string& line) {
            std::lock_guard lock(logMu_);
            logs_.push_back(line);
        };
        return o;
    }

    void SetUp() override {
        dbPath_ =
            (std::filesystem::path(::testing::TempDir()) /
             ("devserver-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".db"))
                .string();
        RemoveDb();
        Start(Defaults());
    }
    void TearDown() override {
        server_.reset();
        RemoveDb();
    }
    void Start(devserver::Options o) {
        server_.reset();
        server_ = std::make_unique<devserver::Server>(std::move(o));
        ASSERT_TRUE(server_->Start()) << server_->Error();
    }
    void RemoveDb() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(dbPath_ + suffix, ec);
    }

    int Port() const { return server_->Port(); }
    devserver::Server& S() { return *server_; }

    int LogCount(const std::string& part) {
        std::lock_guard lock(logMu_);
        int n = 0;
        for (const auto& l : logs_) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    bool LogHas(const std::string& a, const std::string& b = "") {
        std::lock_guard lock(logMu_);
        for (const auto& l : logs_) {
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
        }
        return false;
    }

    // Registers `nick` on a connection of its own; the reply's result byte in `result`.
    Creds Register(const std::string& nick, int* result = nullptr) {
        DevClient c(Port());
        c.Send(login::RegisterRequest{.nick = nick, .deviceId = "device-1"});
        auto reply = c.Expect(D::FT_LOGIN, D::LOGIN_REGISTER);
        Creds out;
        if (!reply) {
            ADD_FAILURE() << "no register reply";
            return out;
        }
        auto r = Read(*reply);
        const int res = r.ReadByte();
        if (result) *result = res;
        if (res == 1) {
            out.id = r.ReadStr16();
            out.hash = r.ReadStr16();
        }
        return out;
    }

    // Proves that the server has sent nothing more on a lobby connection: a
    // registration with a nick no rule accepts is always answered with a
    // refusal, and the answer comes after everything sent before it. True
    // when that refusal is the next message.
    static bool NothingMoreThan(DevClient& c) {
        c.Send(login::RegisterRequest{.nick = "x", .deviceId = "device-1"});
        auto next = c.Next();
        EXPECT_TRUE(next.has_value());
        return next == Bytes{D::FT_LOGIN, D::LOGIN_REGISTER, D::FAILED};
    }

    static FPacket SignInMessage(const Creds& c) {
        return protocol::Encode(login::SignInRequest{.id = c.id,
                                                     .hash = c.hash,
                                                     .deviceId = "device-1",
                                                     .deviceModel = "model",
                                                     .operatingSystem = "os"});
    }

    // Signs in on `c` and returns every message up to and including LOBBY_DONE.
    std::vector<Bytes> SignIn(DevClient& c, const Creds& creds) {
        c.Send(SignInMessage(creds));
        auto reply = c.Expect(D::FT_LOGIN, D::LOGIN_SIGNIN);
        EXPECT_TRUE(reply.has_value());
        if (!reply) return {};
        EXPECT_EQ((*reply)[2], 1) << "sign-in refused";
        std::vector<Bytes> out;
        while (auto m = c.Next()) {
            out.push_back(*m);
            if ((*m)[0] == D::FT_LOBBY && (*m)[1] == D::LOBBY_DONE) return out;
        }
        ADD_FAILURE() << "no LOBBY_DONE";
        return out;
    }
    // Signs `creds` in on a lobby connection of its own, sends `request` and
    // returns the reply.
    Bytes AskRoom(const Creds& creds, const FPacket& request) {
        DevClient lobby(Port());
        SignIn(lobby, creds);
        lobby.Send(request);
        auto reply = lobby.Next();
        EXPECT_TRUE(reply);
        return reply ? *reply : Bytes{0, 0};
    }

    std::optional<devserver::Account> Load(const std::string& id) {
        std::optional<devserver::Account> a;
        S().WithStore([&](devserver::Store& s) { a = s.Load(id); });
        return a;
    }
    void Change(const std::string& id, const std::function<void(devserver::Account&)>& f) {
        S().WithStore([&](devserver::Store& s) {
            auto a = s.Load(id);
            ASSERT_TRUE(a.has_value());
            f(*a);
            ASSERT_TRUE(s.Save(*a));
        });
    }

    std::string dbPath_;
    std::unique_ptr<devserver::Server> server_;
    std::mutex logMu_;
    std::vector<std::string> logs_;
    static inline int counter_ = 0;
};

}  // namespace devtest
