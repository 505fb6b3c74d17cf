#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Services.h"

namespace engine {
class Engine;
}

namespace app {

// HTTP GET through libcurl on a few worker threads, so that a server that
// stalls holds only its own request: the news, the match records and an
// advertisement's verification do not wait behind each other. Completions go
// back to the main thread through Engine::Post. The engine is created after its back ends,
// so Attach() binds it; Detach() (before the engine goes) guarantees that no
// completion is posted any more. Requests made while detached fail at once.
class CurlHttp : public engine::Http {
  public:
    CurlHttp();
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void Attach(engine::Engine& engine);
    void Detach();

    void Get(const std::string& url, std::function<void(engine::HttpResponse)> done) override;
    void GetWithHeaders(const std::string& url, const engine::HttpHeaders& headers,
                        std::function<void(engine::HttpResponse)> done) override;

    static constexpr long kTimeoutSeconds = 15;
    static constexpr size_t kMaxBody = 8 * 1024 * 1024;
    static constexpr int kWorkers = 3;

  private:
    void Worker();
    struct Job {
        std::string url;
        engine::HttpHeaders headers;
        std::function<void(engine::HttpResponse)> done;
    };
    engine::HttpResponse Fetch(const Job& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    engine::Engine* engine_ = nullptr;  // guarded by mutex_
    bool stop_ = false;
    // Read by a transfer in progress, which then gives up: a server that
    // stalls must not hold the program's exit until the timeout.
    std::atomic<bool> quitting_{false};
    std::vector<std::thread> threads_;
};

}  // namespace app
