/*
 * Runs queued HTTP GETs on a few worker threads. A request enters through GetWithHeaders, which
 * puts a Job on the shared queue; a Worker takes it, Fetch carries it out without holding the
 * lock, and the result is posted to the engine, which runs the callback. One mutex guards the
 * queue, the engine pointer and the stop flag, while the atomic quitting_ is read by running
 * transfers without it.
 */
#include "app/CurlHttp.h"

#include <curl/curl.h>

#include <string_view>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace app {
namespace {

struct Body {
    std::string data;
    bool tooLarge = false;
};

size_t Write(char* ptr, size_t size, size_t n, void* user) {
    auto* body = static_cast<Body*>(user);
    size_t len = size * n;
    // Checked before appending, so the body never grows past 8 MiB. The flag lets Fetch tell this
    // abort from other write errors.
    if (body->data.size() + len > CurlHttp::kMaxBody) {
        body->tooLarge = true;
        return 0;  // aborts the transfer
    }
    body->data.append(ptr, len);
    return len;
}

// Called by libcurl while a transfer runs; non-zero aborts it.
int Progress(void* quitting, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(quitting)->load() ? 1 : 0;
}

}  // namespace

CurlHttp::CurlHttp() {
    // Global setup comes before the first thread, and its cleanup after the last join, because the
    // workers use libcurl in between.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (int i = 0; i < kWorkers; ++i) threads_.emplace_back([this] { Worker(); });
}

CurlHttp::~CurlHttp() {
    // Set before taking the lock, so that running transfers start to give up at once. Jobs still
    // queued are dropped without a call to their callbacks.
    quitting_ = true;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        engine_ = nullptr;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    curl_global_cleanup();
}

void CurlHttp::Attach(engine::Engine& engine) {
    std::lock_guard lock(mutex_);
    engine_ = &engine;
}

void CurlHttp::Detach() {
    std::lock_guard lock(mutex_);
    engine_ = nullptr;
    queue_.clear();
}

void CurlHttp::Get(const std::string& url, std::function<void(engine::HttpResponse)> done) {
    GetWithHeaders(url, {}, std::move(done));
}

void CurlHttp::GetWithHeaders(const std::string& url, const engine::HttpHeaders& headers,
                              std::function<void(engine::HttpResponse)> done) {
    std::unique_lock lock(mutex_);
    if (!engine_) {
        // Unlocked first because the callback runs right here on the caller's thread; one that
        // makes another request would otherwise block on the same mutex.
        lock.unlock();
        if (done) done(engine::HttpResponse{0, "", "not connected to the client"});
        return;
    }
    queue_.push_back({url, headers, std::move(done)});
    lock.unlock();
    wake_.notify_one();
}

engine::HttpResponse CurlHttp::Fetch(const Job& job) {
    const std::string& url = job.url;
    engine::HttpResponse res;
    CURL* curl = curl_easy_init();
    if (!curl) {
        res.error = "curl_easy_init failed";
        return res;
    }
    // A line break in a header would end it and start another the caller
    // never meant to send.
    for (const auto& [name, value] : job.headers) {
        // The length 3 is given so that the zero byte counts as one of the characters searched for
        // instead of ending the string.
        if ((name + value).find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos ||
            name.empty() || name.find(':') != std::string::npos) {
            curl_easy_cleanup(curl);
            res.error = "a request header holds a line break or a bad name";
            return res;
        }
    }
    Body body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Web addresses only, on the first request and on redirects.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Headers may carry a secret: such a request goes to its address only.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, job.headers.empty() ? 1L : 0L);
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : job.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // Keeps libcurl's timeouts from using signals, which do not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "quorvix");
    // libcurl calls Progress only when progress reporting is switched on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &quitting_);
    CURLcode rc = curl_easy_perform(curl);
    // An HTTP error such as 404 is still CURLE_OK here and keeps its status and body; a failed
    // transfer discards whatever had arrived.
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        res.status = static_cast<int>(status);
        res.body = std::move(body.data);
    } else {
        res.error = body.tooLarge ? "response too large" : curl_easy_strerror(rc);
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    return res;
}

void CurlHttp::Worker() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        engine::HttpResponse res = Fetch(job);
        // Held across Post, so Detach cannot return while a completion is being handed over. With
        // no engine attached the result is dropped.
        std::lock_guard lock(mutex_);
        if (engine_ && job.done) {
            engine_->Post([done = std::move(job.done), res = std::move(res)]() mutable {
                done(std::move(res));
            });
        }
    }
}

}  // namespace app
