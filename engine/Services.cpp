/*
 * Stands in for outside services by answering from public fields that the caller fills in. The
 * HTTP, store and advertisement fakes record a request, then either answer inside the call or hold
 * it until a flush, finish or close method is called. Handlers may call back into the same fake,
 * so lists are moved or copied before they are walked, and state is updated before the handler
 * that reports it runs. Purchases live on a shared shelf, which can outlast the store object.
 */
#include "engine/Services.h"

#include <algorithm>

#include "engine/DevReceipt.h"

namespace engine {

// Goes through GetWithHeaders so that requested and requestedHeaders grow together and an index
// means the same request in both.
void FakeHttp::Get(const std::string& url, std::function<void(HttpResponse)> done) {
    GetWithHeaders(url, {}, std::move(done));
}

void FakeHttp::GetWithHeaders(const std::string& url, const HttpHeaders& headers,
                              std::function<void(HttpResponse)> done) {
    // Recorded before the answer, whose completion may ask again.
    requested.push_back(url);
    requestedHeaders.push_back(headers);
    if (!immediate) {
        // Only the address and the completion are kept. The answer is looked up in Flush, so a
        // response set after the request still counts.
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

// A forced status wins over the record, even for an id that was never posted.
NotificationStatus FakeNotifications::Status(int id) const {
    if (auto f = forced.find(id); f != forced.end()) return f->second;
    auto it = posted.find(id);
    if (it == posted.end()) return NotificationStatus::Unknown;
    return it->second.delivered ? NotificationStatus::Delivered : NotificationStatus::Scheduled;
}

void FakeNotifications::Deliver(int id) {
    auto it = posted.find(id);
    if (it == posted.end()) return;
    // A repeating notification due at 1000 with repeatMs 500 moves to 1500 and stays Scheduled; a
    // one-off keeps its time and becomes Delivered.
    if (it->second.n.repeatMs > 0)
        it->second.n.fireAtUtcMs += it->second.n.repeatMs;
    else
        it->second.delivered = true;
}

void FakeSocialSignIn::SignIn(SocialProviderKind p, std::function<void(SignInResult)> done) {
    started.push_back(p);
    auto it = results.find(p);
    // A provider without a result gets the default one, whose ok is false, which reads as
    // cancelled.
    SignInResult r = it == results.end() ? SignInResult{} : it->second;
    if (done) done(std::move(r));
}

void FakeStore::Initialize(const std::vector<std::string>& productIds, Listener listener) {
    ++initializeCalls;
    products_ = productIds;
    // Stored before FinishInitialize, which reports through it.
    listener_ = std::move(listener);
    if (!holdInitialize) FinishInitialize(true);
}

void FakeStore::FinishInitialize(bool ok) {
    initialized_ = ok;
    // Run from a copy, because the handler may call Initialize again and replace listener_ while
    // it is running.
    auto done = listener_.initialized;
    if (done) done(ok, ok ? "" : "NoProductsAvailable");
    if (!ok || !reportsOpen) return;
    // What is still open is reported again, as a store does at every start.
    const auto open = shelf->open;
    // Walks a copy, since a handler that calls Confirm erases from shelf->open and would
    // invalidate the loop.
    for (const StorePurchase& p : open) {
        auto purchased = listener_.purchased;
        if (purchased) purchased(p);
    }
}

// Empty before a successful initialisation, for ids not registered and for those in unknown. A
// product in unavailable is still returned, with available false.
std::optional<StoreProduct> FakeStore::Product(const std::string& id) const {
    if (!initialized_ || unknown.count(id) ||
        std::find(products_.begin(), products_.end(), id) == products_.end())
        return std::nullopt;
    auto it = prices.find(id);
    return StoreProduct{id, "fake." + id, it == prices.end() ? "0.99 EUR" : it->second,
                        unavailable.count(id) == 0};
}

void FakeStore::Buy(const std::string& id) {
    shelf->bought.push_back(id);
    // Queued even when nothing is held, so both cases go through CompletePurchases. With
    // holdPurchases off, that call also completes purchases held earlier.
    held_.push_back(id);
    if (!holdPurchases) CompletePurchases();
}

void FakeStore::CompletePurchases(bool tell) {
    const auto batch = std::move(held_);
    held_.clear();
    for (const std::string& id : batch) {
        const auto product = Product(id);
        // Decided at completion, not in Buy, so changes to failBuy or unavailable made while a
        // purchase is held take effect. A failed purchase never reaches shelf->open.
        if (failBuy || !product || !product->available) {
            auto failed = listener_.failed;
            if (tell && failed) failed(id, failBuy ? "UserCancelled" : "ProductUnavailable");
            continue;
        }
        StorePurchase p{id, makeReceipt ? makeReceipt(id) : DevReceipt(id, NewDevPurchaseId())};
        // Put on the shelf before the listener hears of it, because the handler may call Confirm
        // at once, and Confirm ignores a purchase it cannot find. With tell false it stays open
        // for a later FinishInitialize to report.
        shelf->open.push_back(p);
        auto purchased = listener_.purchased;
        if (tell && purchased) purchased(p);
    }
}

void FakeStore::Confirm(const StorePurchase& p) {
    if (dropConfirms) return;
    auto& open = shelf->open;
    // Matches product and receipt together, so two purchases of one product with different
    // receipts are closed separately.
    auto it = std::find(open.begin(), open.end(), p);
    if (it == open.end()) return;  // closed before: nothing to do
    open.erase(it);
    shelf->confirmed.push_back(p);
}

// ---- FakeRewardedAds

class FakeRewardedAds::Ad : public RewardedAd {
  public:
    // Load leads from New to Loading, Finish to Loaded or Failed, Show to Showing and Close to
    // Done. Load may start over from any state but Showing.
    enum class State { New, Loading, Loaded, Failed, Showing, Done };

    // The caller owns the advertisement; ads_ holds a plain pointer, which the destructor removes
    // again.
    explicit Ad(FakeRewardedAds* owner) : owner_(owner) { owner_->ads_.push_back(this); }
    ~Ad() override {
        if (owner_) std::erase(owner_->ads_, this);
    }
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    // Called when the service is destroyed first. Load and Show then do nothing, and the
    // destructor leaves the vanished list alone.
    void Orphan() { owner_ = nullptr; }
    State state() const { return state_; }

    void Load() override {
        if (!owner_ || state_ == State::Showing) return;
        ++owner_->loads;
        state_ = State::Loading;
        if (!owner_->holdLoads) Finish(!owner_->failLoads);
    }
    void Finish(bool ok) {
        // Lets FinishLoads call this on every live advertisement; those not loading are
        // unaffected.
        if (state_ != State::Loading) return;
        state_ = ok ? State::Loaded : State::Failed;
        // Copies: a handler may set new ones.
        if (ok) {
            auto f = events.loaded;
            if (f) f();
        } else {
            auto f = events.failedToLoad;
            if (f) f("no advertisement to show");
        }
    }
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void SetServerSideVerificationOptions(const AdVerification& options) override {
        options_ = options;
    }
    void Show() override {
        if (!owner_ || state_ != State::Loaded) return;
        state_ = State::Showing;
        owner_->shown.push_back(options_);
        if (owner_->closeOnShow) Close();
    }
    void Close() {
        if (state_ != State::Showing) return;
        state_ = State::Done;
        // Both handlers are copied before either runs, so an earned handler that replaces events
        // does not change which closed handler follows.
        auto earned = events.earned;
        auto closed = events.closed;
        if (earned) earned();
        if (closed) closed();
    }

  private:
    FakeRewardedAds* owner_;
    State state_ = State::New;
    AdVerification options_;
};

FakeRewardedAds::~FakeRewardedAds() {
    for (Ad* ad : ads_) ad->Orphan();
}

std::unique_ptr<RewardedAd> FakeRewardedAds::CreateRewardedAd(const std::string& adUnitId) {
    created.push_back(adUnitId);
    return std::make_unique<Ad>(this);
}

void FakeRewardedAds::FinishLoads(bool ok) {
    // Handlers may make and drop advertisements: each one is looked up again.
    const std::vector<Ad*> batch = ads_;
    // Advertisements made by a handler are not in the batch, so their held loads wait for the next
    // call.
    for (Ad* ad : batch) {
        if (std::find(ads_.begin(), ads_.end(), ad) != ads_.end()) ad->Finish(ok);
    }
}

void FakeRewardedAds::CloseShown() {
    const std::vector<Ad*> batch = ads_;
    for (Ad* ad : batch) {
        if (std::find(ads_.begin(), ads_.end(), ad) != ads_.end()) ad->Close();
    }
}

size_t FakeRewardedAds::PendingLoads() const {
    return static_cast<size_t>(std::count_if(
        ads_.begin(), ads_.end(), [](const Ad* a) { return a->state() == Ad::State::Loading; }));
}

}  // namespace engine
