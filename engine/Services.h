#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Outside services the game talks to only through these interfaces. Each has a
// scriptable fake here; desktop implementations live in app/. Completions are
// always delivered on the main thread (implementations that finish elsewhere
// post them through Engine::Post).

namespace engine {

// ---- HTTP
struct HttpResponse {
    int status = 0;  // 0: no response (network failure)
    std::string body;
    std::string error;
};

class Http {
public:
    virtual ~Http() = default;
    virtual void Get(const std::string& url, std::function<void(HttpResponse)> done) = 0;
};

class FakeHttp : public Http {
public:
    // Responses by address; an address without one answers status 0.
    std::map<std::string, HttpResponse> responses;
    std::vector<std::string> requested;
    // When false, requests wait in `pending` until Flush().
    bool immediate = true;
    void Get(const std::string& url, std::function<void(HttpResponse)> done) override;
    void Flush();
    size_t PendingCount() const { return pending_.size(); }

private:
    std::vector<std::pair<std::string, std::function<void(HttpResponse)>>> pending_;
};

// ---- Social sign-in (Google, Facebook, Apple)
enum class SocialProviderKind : uint8_t { Apple = 1, Google = 2, Facebook = 3 };

struct SignInResult {
    bool ok = false;  // false: failed or cancelled
    std::string token;
};

class SocialSignIn {
public:
    virtual ~SocialSignIn() = default;
    virtual void SignIn(SocialProviderKind provider, std::function<void(SignInResult)> done) = 0;
    virtual void SignOut(SocialProviderKind provider) = 0;
};

class FakeSocialSignIn : public SocialSignIn {
public:
    std::map<SocialProviderKind, SignInResult> results;  // missing: cancelled
    std::vector<SocialProviderKind> started;
    void SignIn(SocialProviderKind p, std::function<void(SignInResult)> done) override;
    void SignOut(SocialProviderKind) override {}
};

// ---- Rewarded advertisements
class RewardedAds {
public:
    virtual ~RewardedAds() = default;
    virtual void Initialize() = 0;
    virtual bool IsReady() = 0;
    // Shows an advertisement; done(true) when it was watched to the end.
    virtual void Show(const std::string& customData, std::function<void(bool rewarded)> done) = 0;
    // True once after an advertisement failed to load; reading clears it.
    virtual bool TakeLoadFailed() = 0;
};

class FakeRewardedAds : public RewardedAds {
public:
    bool initialized = false;
    bool ready = true;
    bool rewardOnShow = true;
    bool loadFailed = false;
    std::vector<std::string> shown;
    void Initialize() override { initialized = true; }
    bool IsReady() override { return ready; }
    void Show(const std::string& data, std::function<void(bool)> done) override {
        shown.push_back(data);
        if (done) done(rewardOnShow);
    }
    bool TakeLoadFailed() override {
        bool f = loadFailed;
        loadFailed = false;
        return f;
    }
};

// ---- Local notifications
struct LocalNotification {
    int id = 0;
    std::string title;
    std::string text;
    int64_t fireAtUtcMs = 0;
    int64_t repeatMs = 0;  // 0: once
};

class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void Schedule(const LocalNotification& n) = 0;
    virtual void Cancel(int id) = 0;
    virtual void CancelAll() = 0;
};

class FakeNotifications : public Notifications {
public:
    std::map<int, LocalNotification> scheduled;
    void Schedule(const LocalNotification& n) override { scheduled[n.id] = n; }
    void Cancel(int id) override { scheduled.erase(id); }
    void CancelAll() override { scheduled.clear(); }
};

// ---- Store purchases (consumable products)
struct StorePurchase {
    std::string productId;
    std::string transactionId;
    std::string receipt;
};

class Store {
public:
    virtual ~Store() = default;
    virtual void Initialize(const std::vector<std::string>& productIds,
                            std::function<void(bool ok)> done) = 0;
    virtual bool IsInitialized() = 0;
    virtual std::string LocalizedPrice(const std::string& productId) = 0;
    virtual void Buy(const std::string& productId,
                     std::function<void(std::optional<StorePurchase>)> done) = 0;
    // Tells the store the purchase has been credited and can be closed.
    virtual void Confirm(const std::string& transactionId) = 0;
};

class FakeStore : public Store {
public:
    bool initialized = false;
    bool failBuy = false;
    std::map<std::string, std::string> prices;
    std::vector<std::string> bought;
    std::vector<std::string> confirmed;
    int nextTransaction = 1;
    void Initialize(const std::vector<std::string>&, std::function<void(bool)> done) override {
        initialized = true;
        if (done) done(true);
    }
    bool IsInitialized() override { return initialized; }
    std::string LocalizedPrice(const std::string& id) override {
        auto it = prices.find(id);
        return it == prices.end() ? "" : it->second;
    }
    void Buy(const std::string& id, std::function<void(std::optional<StorePurchase>)> done) override;
    void Confirm(const std::string& tid) override { confirmed.push_back(tid); }
};

}  // namespace engine
