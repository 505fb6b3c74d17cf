/*
 * Simulates a rewarded advertisement with a countdown panel drawn over the game. An Ad is loaded
 * and shown by the game; its Show calls Start, which builds the overlay and runs Tick until the
 * time is up. Earned then reveals the close button, sends the signed verification request if an
 * address is set, and notifies the ad; Close removes the overlay and notifies it again. Only one
 * show runs at a time, held in show_ and overlay_. Ads refer back to this service, so it has to
 * outlive them, and Attach must precede loading.
 */
#include "app/DesktopRewardedAds.h"

#include <cmath>

#include "economy/AdCallback.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace app {

// One test advertisement: loads on the next frame, plays once.
class DesktopRewardedAds::Ad : public engine::RewardedAd {
  public:
    // The normal path is New, Loading, Loaded, Showing, Done. Load may start it again from any
    // state but Showing.
    enum class State { New, Loading, Loaded, Failed, Showing, Done };

    Ad(DesktopRewardedAds& owner, std::string unit) : owner_(owner), unit_(std::move(unit)) {}

    void Load() override {
        if (state_ == State::Showing) return;
        if (!owner_.engine_) {
            state_ = State::Failed;
            // The handler is copied before the call, as it may replace the handlers or destroy
            // this ad while it runs. Nothing of the ad is touched afterwards; the other
            // notifications follow the same pattern.
            auto failed = events.failedToLoad;
            if (failed) failed("the advertising service is not running");
            return;
        }
        state_ = State::Loading;
        owner_.engine_->routines().After(
            0,
            [this] {
                // Two Load calls in a row queue two of these. The first moves the state to Loaded,
                // and the second then stops here, so the game is told once.
                if (state_ != State::Loading) return;
                state_ = State::Loaded;
                auto loaded = events.loaded;
                if (loaded) loaded();
            },
            &owner_, alive_);
    }
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void SetServerSideVerificationOptions(const engine::AdVerification& options) override {
        options_ = options;
    }
    void Show() override {
        if (state_ != State::Loaded) {
            engine::Log("rewarded advertisement {}: nothing loaded to show", unit_);
            return;
        }
        // If Start refuses, the state stays Loaded and the game can try Show again later.
        if (!owner_.Start(*this, alive_, options_)) return;
        state_ = State::Showing;
    }
    // The overlay's ends, passed on as notifications.
    void OnEarned() {
        auto earned = events.earned;
        if (earned) earned();
    }
    void OnClosed() {
        // Set before the handler runs, so that the handler can call Load on this same ad.
        state_ = State::Done;
        auto closed = events.closed;
        if (closed) closed();
    }

  private:
    DesktopRewardedAds& owner_;
    std::string unit_;
    State state_ = State::New;
    engine::AdVerification options_;
    // Its lifetime is the ad's own. The service holds only a weak reference and tests it before
    // using its plain pointer to the ad.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

DesktopRewardedAds::DesktopRewardedAds(std::string verificationUrl, std::string signingKey)
    : verificationUrl_(std::move(verificationUrl)),
      signingKey_(signingKey.empty() ? economy::kDevelopmentAdsKey : std::move(signingKey)) {}

// The engine (and with it the canvas and the routines) may already be gone
// here: Detach is where the show ends.
DesktopRewardedAds::~DesktopRewardedAds() = default;

void DesktopRewardedAds::Attach(engine::Engine& engine) {
    engine_ = &engine;
}

void DesktopRewardedAds::Detach() {
    // A second call finds no engine and does nothing.
    if (!engine_) return;
    // Stops the countdown and pending loads before the widgets they use are removed. A show cut
    // short here brings no closed notification.
    engine_->routines().CancelOwner(this);
    if (overlay_) engine_->canvas().RemoveChild(overlay_);
    overlay_ = nullptr;
    countdown_ = nullptr;
    close_ = nullptr;
    tick_ = 0;
    show_ = {};
    engine_ = nullptr;
}

void DesktopRewardedAds::Initialize(std::function<void()> done) {
    if (!done) return;
    // Without an engine there is no next frame to wait for, so done runs inside this call.
    if (!engine_) {
        done();
        return;
    }
    engine_->routines().After(0, std::move(done), this);
}

std::unique_ptr<engine::RewardedAd> DesktopRewardedAds::CreateRewardedAd(
    const std::string& adUnitId) {
    return std::make_unique<Ad>(*this, adUnitId);
}

// Returns false and changes nothing if there is no engine or another show is on.
bool DesktopRewardedAds::Start(Ad& ad, std::weak_ptr<void> alive,
                               const engine::AdVerification& data) {
    if (!engine_) return false;
    if (overlay_) {
        engine::Log("rewarded advertisement not shown: another one is on show");
        return false;
    }
    show_ = {&ad, std::move(alive), data, engine_->clock().Time() + kShowSeconds, false};
    // Numbers the shows, so that a late verification answer can be matched to the one that asked
    // for it.
    ++shows_;

    // A full-screen panel over everything: it catches every tap, so nothing
    // of the game underneath can be pressed while it plays.
    auto& panel = engine_->canvas().Add<ui::Panel>(kOverlayName, *engine_);
    overlay_ = &panel;
    auto& back = panel.Add<ui::Image>("background");
    back.stretch = true;
    back.color = ui::Color::FromBytes(14, 12, 22, 245);
    auto& title = panel.Add<ui::Text>("txtTitle", "Test advertisement", 72);
    title.size = {960, 200};
    title.position = {0, 320};
    countdown_ = &panel.Add<ui::Text>("txtCountdown", "", 160);
    countdown_->size = {960, 300};
    countdown_->position = {0, -40};
    close_ = &panel.Add<ui::Button>("btnClose");
    close_->anchor = {1, 1};
    close_->pivot = {1, 1};
    close_->position = {-40, -40};
    close_->size = {140, 140};
    close_->color = ui::Color::FromBytes(230, 230, 235);
    auto& label = close_->Add<ui::Text>("label", "X", 80);
    label.size = close_->size;
    label.color = ui::Color::FromBytes(20, 20, 30);
    close_->AddListener([this] { Close(); });
    // Stays hidden until Earned, so the show cannot be closed early; Close checks the same
    // condition itself.
    close_->SetActive(false);

    // Called once directly so that the countdown has its text from the start.
    Tick();
    tick_ = engine_->routines().Every(
        0, [this] { return Tick(); }, this);
    return true;
}

bool DesktopRewardedAds::Tick() {
    // The result says whether the routine should go on. It ends once the overlay is gone or the
    // reward has been earned.
    if (!overlay_ || show_.earned) return false;
    // Pop-ups opened meanwhile go under it.
    if (overlay_->parent() && overlay_->parent()->children().back().get() != overlay_)
        overlay_->SetAsLastSibling();
    const double left = show_.endsAt - engine_->clock().Time();
    // The tiny margin absorbs rounding in the clock: 3.0000000004 seconds left shows 3 instead of
    // 4, while 4.2 shows 5. The last number shown is 1, never 0.
    if (left > 1e-9) {
        countdown_->text = std::to_string(static_cast<int>(std::ceil(left - 1e-9)));
        return true;
    }
    Earned();
    return false;
}

void DesktopRewardedAds::Earned() {
    // Set first, because it is what lets Close work, and the handler called at the end may lead
    // there.
    show_.earned = true;
    tick_ = 0;
    countdown_->fontSize = 64;
    close_->SetActive(true);
    // Earning is the service's part; only the game's server credits.
    if (verificationUrl_.empty()) {
        ShowCredit("IDS_ADREWARDNONE");
    } else {
        // Goes before the request: Get may call back at once, as CurlHttp does without an engine,
        // and that result must not be overwritten by the checking text.
        ShowCredit("IDS_ADREWARDCHECKING");
        SendVerification(show_.data);
    }
    // The game may have dropped its ad during the show. The verification is sent all the same, but
    // there is no one to notify.
    if (!show_.adAlive.expired()) show_.ad->OnEarned();
}

void DesktopRewardedAds::Close() {
    if (!overlay_ || !show_.earned) return;
    // All state of the show is cleared before the closed notification goes out, so its handler can
    // start another advertisement straight away. The copy keeps the ad's pointer and its lifetime
    // token for that last call.
    Show ended = show_;
    show_ = {};
    engine_->routines().Cancel(tick_);
    tick_ = 0;
    countdown_ = nullptr;
    close_ = nullptr;
    // This runs inside the close button's own click; the button may go.
    ui::Panel* panel = overlay_;
    overlay_ = nullptr;
    engine_->canvas().RemoveChild(panel);
    if (!ended.adAlive.expired()) ended.ad->OnClosed();
}

void DesktopRewardedAds::SendVerification(const engine::AdVerification& data) {
    // The address is the operator's own; the values go only into its query.
    const std::string address =
        VerificationAddress(verificationUrl_, data, economy::NewAdTransactionId(), signingKey_);
    // The answer can arrive after this object is gone. The lambda tests this token before it reads
    // any member, and the order of the conditions below ensures that.
    std::weak_ptr<int> alive = alive_;
    const int show = shows_;
    engine_->http().Get(address, [this, alive, show](engine::HttpResponse r) {
        // A status of 0 means that no HTTP answer came; the reason is then in the error text.
        if (r.status >= 200 && r.status < 300) {
            engine::Log("rewarded advertisement: verification sent (status {})", r.status);
        } else {
            engine::Log("rewarded advertisement: verification not accepted (status {}{}{})",
                        r.status, r.error.empty() ? "" : ", ", r.error);
        }
        // The overlay may have closed, or another be on show, meanwhile.
        if (alive.expired() || show != shows_ || !overlay_) return;
        // Refusals and failed transfers go through here too, so the player sees a result instead
        // of the checking text.
        const auto credit = economy::AdCreditOf(r.status, r.body);
        ShowCredit(credit.key, credit.values);
    });
}

void DesktopRewardedAds::ShowCredit(const std::string& key,
                                    const std::vector<std::string>& values) {
    // Null once the show has closed. Without texts_ the bare key is displayed.
    if (!countdown_) return;
    countdown_->text = texts_ ? texts_(key, values) : key;
}

// Builds the request from the base address. For example, base "a?x=1#f" with user "u 1" gives the
// query "x=1&user_id=u%201&custom_data=..." to be signed, and "#f" goes back on the end.
std::string DesktopRewardedAds::VerificationAddress(const std::string& base,
                                                    const engine::AdVerification& data,
                                                    const std::string& transaction,
                                                    const std::string& key) {
    auto encode = [](const std::string& s) {
        static const char* kHex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : s) {
            // These characters are the ones URLs allow unescaped. Others become a percent sign and
            // two hex digits, so "&" turns into "%26" and a value cannot add a parameter of its
            // own.
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                               c == '~';
            if (plain) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
        return out;
    };
    // A fragment stays at the end, where it belongs.
    const size_t hash = base.find('#');
    // With no "#" the position is npos, and substr then takes the whole base.
    std::string address = base.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? "" : base.substr(hash);
    if (address.find('?') == std::string::npos) {
        address += '?';
    } else if (address.back() != '?' && address.back() != '&') {
        // Added only where a separator is missing, so a base that ends in "?" or "&" does not get
        // a second one.
        address += '&';
    }
    address += "user_id=" + encode(data.userId) + "&custom_data=" + encode(data.customData) +
               "&transaction_id=" + encode(transaction);
    // The signature covers the whole query, the operator's own parameters too.
    const std::size_t q = address.find('?');
    // Starts after the "?" and leaves out the fragment, which is never sent to a server.
    const std::string query = address.substr(q + 1);
    return address.substr(0, q + 1) + economy::SignAdQuery(query, key) + fragment;
}

}  // namespace app
