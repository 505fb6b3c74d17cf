#include "engine/Services.h"

namespace engine {

void FakeHttp::Get(const std::string& url, std::function<void(HttpResponse)> done) {
    requested.push_back(url);
    if (!immediate) {
        pending_.emplace_back(url, std::move(done));
        return;
    }
    auto it = responses.find(url);
    HttpResponse r = it == responses.end() ? HttpResponse{0, "", "no response"} : it->second;
    if (done) done(std::move(r));
}

void FakeHttp::Flush() {
    // Completions may issue new requests; those wait for the next Flush.
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& [url, done] : batch) {
        auto it = responses.find(url);
        HttpResponse r = it == responses.end() ? HttpResponse{0, "", "no response"} : it->second;
        if (done) done(std::move(r));
    }
}

void FakeSocialSignIn::SignIn(SocialProviderKind p, std::function<void(SignInResult)> done) {
    started.push_back(p);
    auto it = results.find(p);
    SignInResult r = it == results.end() ? SignInResult{} : it->second;
    if (done) done(std::move(r));
}

void FakeStore::Buy(const std::string& id, std::function<void(std::optional<StorePurchase>)> done) {
    bought.push_back(id);
    if (failBuy) {
        if (done) done(std::nullopt);
        return;
    }
    int n = nextTransaction++;
    StorePurchase p{id, "T" + std::to_string(n), "receipt-" + id + "-" + std::to_string(n)};
    if (done) done(std::move(p));
}

}  // namespace engine
