#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routines.h"
#include "engine/Services.h"

namespace engine {
class Engine;
}
namespace ui {
class Button;
class Panel;
class Text;
}  // namespace ui

namespace app {

// Rewarded advertisements on the desktop, where no advertising service
// exists: a test advertisement covers the whole canvas for kShowSeconds with
// a countdown, then offers a close button. Watched to the end it reports the
// reward earned and, when an address is configured, sends the verification
// data (user id, custom data, a transaction id of its own) there with an
// HTTP GET signed with the key it shares with the game's server, as an
// advertising back end does; without an address nothing leaves the machine.
// The overlay then shows what the server said it credited, or that nothing
// was: the player is never told of a reward the account did not get. Everything runs on the
// engine's frames and clock, so the headless client watches an advertisement on the virtual clock.
//
// The engine is created after its back ends: Attach binds it, Detach (before
// the engine goes) ends whatever is on show. Unattached, loads fail.
class DesktopRewardedAds : public engine::RewardedAds {
  public:
    static constexpr double kShowSeconds = 5;
    static constexpr const char* kOverlayName = "adOverlay";

    // The texts of the overlay's end, by key and values; without it the keys show.
    using Texts =
        std::function<std::string(const std::string& key, const std::vector<std::string>& values)>;

    explicit DesktopRewardedAds(std::string verificationUrl = {}, std::string signingKey = {});
    ~DesktopRewardedAds() override;
    DesktopRewardedAds(const DesktopRewardedAds&) = delete;
    DesktopRewardedAds& operator=(const DesktopRewardedAds&) = delete;

    void Attach(engine::Engine& engine);
    void Detach();

    void Initialize(std::function<void()> done) override;
    std::unique_ptr<engine::RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

    void SetTexts(Texts texts) { texts_ = std::move(texts); }

    // The configured address with the user id, custom data and transaction
    // id added as percent-encoded query parameters, so that none can change
    // the request, and the signature of the whole query under `key` last.
    static std::string VerificationAddress(const std::string& base,
                                           const engine::AdVerification& data,
                                           const std::string& transaction, const std::string& key);

    // The advertisement on show: its panel on the canvas, or none.
    ui::Panel* overlay() const { return overlay_; }

  private:
    class Ad;
    struct Show {
        Ad* ad = nullptr;
        std::weak_ptr<void> adAlive;  // the advertisement may be dropped while on show
        engine::AdVerification data;
        double endsAt = 0;
        bool earned = false;
    };

    bool Start(Ad& ad, std::weak_ptr<void> alive, const engine::AdVerification& data);
    bool Tick();
    void Earned();
    void Close();
    void SendVerification(const engine::AdVerification& data);
    void ShowCredit(const std::string& key, const std::vector<std::string>& values = {});

    engine::Engine* engine_ = nullptr;
    std::string verificationUrl_;
    std::string signingKey_;
    Texts texts_;
    int shows_ = 0;  // counts the shows, so a late answer finds its own
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    Show show_;
    ui::Panel* overlay_ = nullptr;
    ui::Text* countdown_ = nullptr;
    ui::Button* close_ = nullptr;
    engine::Routines::Handle tick_ = 0;
};

}  // namespace app
