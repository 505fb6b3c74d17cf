#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class Http {
  public:
    virtual ~Http() = default;
    virtual void Get(const std::string& url, std::function<void(HttpResponse)> done) = 0;
    // The same with request headers. Their values may be secrets (an
    // account's hash): a back end never logs them and follows no redirect
    // with them.
    virtual void GetWithHeaders(const std::string& url, const HttpHeaders& headers,
                                std::function<void(HttpResponse)> done) = 0;
};

class FakeHttp : public Http {
  public:
    // Responses by address; an address without one answers status 0.
    std::map<std::string, HttpResponse> responses;
    std::vector<std::string> requested;
    std::vector<HttpHeaders> requestedHeaders;  // one per request, empty for Get
    // When false, requests wait in `pending` until Flush().
    bool immediate = true;
    void Get(const std::string& url, std::function<void(HttpResponse)> done) override;
    void GetWithHeaders(const std::string& url, const HttpHeaders& headers,
                        std::function<void(HttpResponse)> done) override;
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
// A channel groups the notifications a player can silence together.
struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;  // the service's default importance
};

struct LocalNotification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    int64_t fireAtUtcMs = 0;
    int64_t repeatMs = 0;  // 0: once
};

// What the service knows of a notification id. Unknown: it has no record of
// it (never posted, cancelled, or forgotten since).
enum class NotificationStatus : uint8_t { Unknown, Scheduled, Delivered, Other };

// The phone's local notifications: posted at a time, optionally repeating,
// kept by the service whether or not the game runs.
class Notifications {
  public:
    virtual ~Notifications() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Posts a notification for its fire time; returns the id the service gave it.
    virtual int Send(const LocalNotification& n, const std::string& channel) = 0;
    // Replaces the scheduled notification `id` in place.
    virtual void Update(int id, const LocalNotification& n, const std::string& channel) = 0;
    virtual NotificationStatus Status(int id) const = 0;
    virtual void Cancel(int id) = 0;
};

// Keeps what it was given; nothing fires by itself: Deliver shows one as the
// service would at its time (a one-off is then delivered, a repeating one
// stays scheduled for its next time).
class FakeNotifications : public Notifications {
  public:
    struct Posted {
        LocalNotification n;
        std::string channel;
        bool delivered = false;
    };
    std::vector<NotificationChannel> channels;
    std::map<int, Posted> posted;
    std::map<int, NotificationStatus> forced;  // ids whose status is given
    int sends = 0;
    int updates = 0;

    void RegisterChannel(const NotificationChannel& channel) override {
        channels.push_back(channel);
    }
    int Send(const LocalNotification& n, const std::string& channel) override {
        ++sends;
        posted[nextId_] = {n, channel, false};
        return nextId_++;
    }
    void Update(int id, const LocalNotification& n, const std::string& channel) override {
        ++updates;
        posted[id] = {n, channel, false};
    }
    NotificationStatus Status(int id) const override;
    void Cancel(int id) override { posted.erase(id); }
    void Deliver(int id);

  private:
    int nextId_ = 1;
};

// ---- Store purchases (consumable products)
// A product the store sells, as it describes it.
struct StoreProduct {
    std::string id;       // the game's product id
    std::string storeId;  // the store's own id of it
    std::string price;    // the price as the store shows it, in the player's currency
    bool available = false;
};

// A purchase the store has been paid for. The receipt is the store's proof,
// which the game's server checks before it credits anything; it also names
// the purchase when the game tells the store it has been credited.
struct StorePurchase {
    std::string productId;
    std::string receipt;
    bool operator==(const StorePurchase&) const = default;
};

// The phone's store. Initialize registers the game's products and names the
// listener that hears of every purchase. A paid purchase stays open with the
// store until Confirm: the store reports it again (after a restart of the
// game too, once initialised) until then, so a purchase is never lost to the
// game; the game must make sure it is never credited twice.
class Store {
  public:
    struct Listener {
        std::function<void(bool ok, const std::string& error)> initialized;
        // Paid: reported once when paid, and again for every purchase still
        // open when the store is initialised.
        std::function<void(const StorePurchase& purchase)> purchased;
        // Cancelled or refused; nothing was paid.
        std::function<void(const std::string& productId, const std::string& reason)> failed;
    };
    virtual ~Store() = default;
    // Listener calls come on the main thread, possibly from inside this call.
    virtual void Initialize(const std::vector<std::string>& productIds, Listener listener) = 0;
    virtual bool IsInitialized() const = 0;
    // The product of that id, when the store knows it.
    virtual std::optional<StoreProduct> Product(const std::string& productId) const = 0;
    // Starts a purchase; `purchased` or `failed` follows.
    virtual void Buy(const std::string& productId) = 0;
    // The purchase has been credited: the store closes it.
    virtual void Confirm(const StorePurchase& purchase) = 0;
};

// What the store keeps on the phone whatever becomes of the game: the open
// purchases and the history of what was asked and closed. A test that builds
// the game again "on the same phone" hands the same shelf to the new store.
struct FakeStoreShelf {
    std::vector<StorePurchase> open;       // paid, not confirmed
    std::vector<std::string> bought;       // every purchase asked for, by product
    std::vector<StorePurchase> confirmed;  // in the order they were closed
};

// A scriptable store. By default it knows every product it is initialised
// with, all for sale, initialises at once and completes a purchase at once
// with a development receipt.
class FakeStore : public Store {
  public:
    explicit FakeStore(std::shared_ptr<FakeStoreShelf> shelf = std::make_shared<FakeStoreShelf>())
        : shelf(std::move(shelf)) {}

    std::shared_ptr<FakeStoreShelf> shelf;
    bool holdInitialize = false;  // Initialize waits for FinishInitialize
    bool holdPurchases = false;   // a purchase waits for CompletePurchases (the payment sheet)
    bool failBuy = false;         // purchases are cancelled
    bool dropConfirms = false;    // Confirm is lost (the game died while telling the store)
    // False: open purchases are not reported again at the start, as the
    // desktop's store forgets them between runs.
    bool reportsOpen = true;
    std::map<std::string, std::string> prices;  // price texts; others "0.99 EUR"
    std::set<std::string> unknown;              // products the store does not sell at all
    std::set<std::string> unavailable;          // known but not for sale now
    // The receipt of a purchase (a store's receipts can be long); default a
    // development receipt the development server accepts.
    std::function<std::string(const std::string& productId)> makeReceipt;
    int initializeCalls = 0;

    void Initialize(const std::vector<std::string>& productIds, Listener listener) override;
    bool IsInitialized() const override { return initialized_; }
    std::optional<StoreProduct> Product(const std::string& productId) const override;
    void Buy(const std::string& productId) override;
    void Confirm(const StorePurchase& purchase) override;

    void FinishInitialize(bool ok);
    // Pays for the held purchases; `tell` false leaves the listener unaware
    // (the game died as the store finished).
    void CompletePurchases(bool tell = true);
    std::size_t HeldPurchases() const { return held_.size(); }

  private:
    bool initialized_ = false;
    std::vector<std::string> products_;
    Listener listener_;
    std::vector<std::string> held_;
};

}  // namespace engine
