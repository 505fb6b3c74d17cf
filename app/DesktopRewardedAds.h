#pragma once
#include <functional>
#include <memory>
#include <string>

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
// data (user id, custom data) there with an HTTP GET, as an advertising
// service tells the game's server; without an address nothing leaves the
// machine. Everything runs on the engine's frames and clock, so the headless
// client watches an advertisement on the virtual clock.
//
// The engine is created after its back ends: Attach binds it, Detach (before
// the engine goes) ends whatever is on show. Unattached, loads fail.
class DesktopRewardedAds : public engine::RewardedAds {
  public:
    static constexpr double kShowSeconds = 5;
    static constexpr const char* kOverlayName = "adOverlay";

    explicit DesktopRewardedAds(std::string verificationUrl = {});
    ~DesktopRewardedAds() override;
    DesktopRewardedAds(const DesktopRewardedAds&) = delete;
    DesktopRewardedAds& operator=(const DesktopRewardedAds&) = delete;

    void Attach(engine::Engine& engine);
    void Detach();

    void Initialize(std::function<void()> done) override;
    std::unique_ptr<engine::RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

    // The configured address with the user id and custom data added as
    // percent-encoded query parameters, so that neither can change the request.
    static std::string VerificationAddress(const std::string& base,
                                           const engine::AdVerification& data);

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

    engine::Engine* engine_ = nullptr;
    std::string verificationUrl_;
    Show show_;
    ui::Panel* overlay_ = nullptr;
    ui::Text* countdown_ = nullptr;
    ui::Button* close_ = nullptr;
    engine::Routines::Handle tick_ = 0;
};

}  // namespace app
