#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
// What a rewarded advertisement carries for the game's server: the
// advertising service hands it over once the player has earned the reward,
// and the server credits it. The client never credits a reward itself.
struct AdVerification {
    std::string userId;
    std::string customData;
    bool operator==(const AdVerification&) const = default;
};

// One rewarded advertisement of the service: loaded once, shown once.
// Notifications come on the main thread, possibly from inside the call that
// caused them; none comes after the advertisement is destroyed. A handler
// must not destroy the advertisement it is called for.
class RewardedAd {
  public:
    struct Events {
        std::function<void()> loaded;
        std::function<void(const std::string& error)> failedToLoad;
        std::function<void()> earned;  // watched to the end: the reward is due
        std::function<void()> closed;
    };
    virtual ~RewardedAd() = default;
    // Set before Load.
    Events events;
    // Requests the advertisement; loaded or failedToLoad follows.
    virtual void Load() = 0;
    // Loaded and not shown yet.
    virtual bool IsLoaded() const = 0;
    virtual void SetServerSideVerificationOptions(const AdVerification& options) = 0;
    // Shows a loaded advertisement; earned (when watched) and closed follow.
    virtual void Show() = 0;
};

class RewardedAds {
  public:
    virtual ~RewardedAds() = default;
    // done runs once the service can make advertisements.
    virtual void Initialize(std::function<void()> done) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
};

// Loads finish at once (failing with failLoads) unless held; a shown
// advertisement is watched to the end and closed at once unless closeOnShow
// is off, when it stays open until CloseShown.
class FakeRewardedAds : public RewardedAds {
  public:
    FakeRewardedAds() = default;
    ~FakeRewardedAds() override;
    FakeRewardedAds(const FakeRewardedAds&) = delete;
    FakeRewardedAds& operator=(const FakeRewardedAds&) = delete;

    bool initialized = false;
    bool holdLoads = false;  // loads wait for FinishLoads
    bool failLoads = false;  // loads that finish by themselves fail
    bool closeOnShow = true;
    std::vector<std::string> created;   // ad unit id of every advertisement made
    std::vector<AdVerification> shown;  // the options each shown advertisement carried
    int loads = 0;                      // load requests

    void Initialize(std::function<void()> done) override {
        initialized = true;
        if (done) done();
    }
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

    // Finishes every held load, successfully or not.
    void FinishLoads(bool ok);
    // Closes every advertisement left open (earned first).
    void CloseShown();
    size_t PendingLoads() const;
    size_t LiveAds() const { return ads_.size(); }

  private:
    class Ad;
    std::vector<Ad*> ads_;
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
    void Buy(const std::string& id,
             std::function<void(std::optional<StorePurchase>)> done) override;
    void Confirm(const std::string& tid) override { confirmed.push_back(tid); }
};

}  // namespace engine
