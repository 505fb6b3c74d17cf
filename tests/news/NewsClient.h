/*
 * Runs a scripted HTTP server and a whole headless client side by side in one test process. The
 * server's thread takes one connection at a time, reads up to the blank line that ends the
 * headers, records the request under a mutex and sends back a fixed string. The client is an
 * engine with either the curl or the fake HTTP back end and a GameManager on top, left with the
 * main panel open. Engine time moves only when a test runs frames, so tests step it with Frame or
 * Wait and use the bounded loops where progress depends on a thread.
 */
#pragma once
// A headless client whose news comes over real HTTP (the program's libcurl
// back end) from a small loopback server of the test's, and whose local
// notifications are the engine's fake.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/CurlHttp.h"
#include "client/GameManager.h"
#include "engine/Engine.h"
#include "news/PopUpNews.h"
#include "services/LanguageManager.h"
#include "session/MainPanel.h"

namespace newstest {

// Content-Length counts bytes of the body, so a body of "{}" announces 2. The close header matches
// the server, which ends the connection after one answer.
inline std::string HttpAnswer(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// Answers every request with `answer`, or, stalled, reads it and says nothing
// until the server stops.
class NewsServer {
  public:
    // The socket is already listening when the constructor returns, so a client may connect at
    // once; it waits in the backlog until the thread accepts it.
    explicit NewsServer(std::string answer, bool stall = false)
        : answer_(std::move(answer)), stall_(stall) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        // The port was left 0 by the zeroed address, so the system chose a free one; it has to be
        // read back before anybody can be told where to connect.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~NewsServer() {
        // The flag comes first so that the join can end. The held connections are closed after the
        // join because the thread adds to that list without a lock.
        stop_ = true;
        thread_.join();
        for (int c : held_) ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }
    // Returns a copy made under the lock, since the server's thread may append at any moment.
    std::vector<std::string> Paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    // Each request as it arrived: the request line and the headers.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The short poll bounds how long a stop request goes unnoticed: about 20 ms while
            // idle.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request;
            char buf[2048];
            // Headers may arrive in several pieces, so reading goes on until the blank line. If
            // the client closes or the server stops first, the partial text is still recorded
            // below.
            while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0) continue;
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            // For "GET /news/en-gb HTTP/1.1" the spaces are at 3 and 15, so the path is the 11
            // characters from 4. A request line without two spaces adds no path.
            const auto sp = request.find(' ');
            const auto sp2 = request.find(' ', sp + 1);
            {
                std::lock_guard lock(mutex_);
                if (sp != std::string::npos && sp2 != std::string::npos)
                    paths_.push_back(request.substr(sp + 1, sp2 - sp - 1));
                requests_.push_back(request);
            }
            // The connection stays open because closing it would give the client an outcome
            // instead of silence.
            if (stall_) {
                held_.push_back(c);
                continue;
            }
            ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    std::string answer_;
    bool stall_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> paths_;
    std::vector<std::string> requests_;
    std::vector<int> held_;
    std::thread thread_;
};

// The raw pointers look into back ends that the engine owns, so they are valid only while it
// lives. One of `curl` and `fake` is null, depending on the port given.
struct NewsClient {
    app::CurlHttp* curl = nullptr;
    engine::FakeHttp* fake = nullptr;
    engine::FakeNotifications* notifications = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<GameManager> gm;

    static constexpr double kFrame = 1.0 / 60.0;

    // `newsPort` 0: the fake HTTP service answers instead of a server.
    explicit NewsClient(int newsPort = 0,
                        const std::vector<std::pair<std::string, int>>& prefs = {}) {
        engine::Backends b;
        std::unique_ptr<app::CurlHttp> c;
        if (newsPort != 0) {
            c = std::make_unique<app::CurlHttp>();
            curl = c.get();
            b.http = std::move(c);
        } else {
            auto f = std::make_unique<engine::FakeHttp>();
            fake = f.get();
            b.http = std::move(f);
        }
        auto n = std::make_unique<engine::FakeNotifications>();
        notifications = n.get();
        b.notifications = std::move(n);
        engine = std::make_unique<engine::Engine>(engine::EngineConfig{}, std::move(b));
        // The back end is handed over before the engine exists, so it can be attached only
        // afterwards, through the pointer kept above.
        if (curl != nullptr) curl->Attach(*engine);
        // Stored before the GameManager is built, so a test's read marks are in place from its
        // start.
        for (const auto& [k, v] : prefs) engine->prefs().SetInt(k, v);
        ClientOptions o;
        o.serverPort = 1;  // nobody: no lobby is needed here
        // With the fake, port 9 is just part of the address that answers are looked up by.
        o.newsAddress = "http://127.0.0.1:" + std::to_string(newsPort == 0 ? 9 : newsPort);
        gm = std::make_unique<GameManager>(*engine, o);
        Frame();
        gm->navigator.OpenPanel(gm->mainPanel, false);
        Wait(0.3);
    }
    ~NewsClient() {
        // The GameManager refers to the engine and goes first; curl is detached while the engine
        // it was attached to still exists.
        gm.reset();
        if (curl != nullptr) curl->Detach();
        engine.reset();
    }

    PopUpNews& News() const { return *gm->navigator.Find<PopUpNews>(); }
    bool Shown() const { return News().ActiveInTree(); }
    bool IndicatorShown() const { return News().newsUnread->ActiveInTree(); }
    std::string FakeUrl() const { return News().NewsUrl(gm->language().currentLanguage); }

    void Frame() { engine->RunFrame(kFrame); }
    void Wait(double seconds) {
        // The small slack absorbs rounding: 0.3 s is 18 frames, and a sum just short of it would
        // otherwise cost one more.
        const double end = engine->clock().Time() + seconds - 1e-9;
        while (engine->clock().Time() < end) Frame();
    }
    // Runs frames that do not move the clock until the download has its
    // answer (bounded: the answer comes from a thread).
    bool PumpUntilAnswered() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (News().Downloading()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // A zero step lets the engine take in the answer without using up the download's
            // timeout, which runs on engine time.
            engine->RunFrame(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Frame();
        return true;
    }
    // Waits (bounded) until the server has seen `n` requests.
    static bool WaitRequests(NewsServer& s, std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s.Paths().size() < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The fake's answer to the news address of the current language.
    void Answer(std::string body, int status = 200) {
        // Needs the fake back end. The key is the address for the language at this moment, so
        // change the language first and answer afterwards.
        fake->responses[FakeUrl()] = {status, std::move(body), ""};
    }
};

}  // namespace newstest
