#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Services.h"

namespace engine {
class Engine;
}

namespace economy {

// Server-side verification data shown with a rewarded advertisement: the
// advertising service passes it to the game's server, which credits the
// reward. The client never credits one itself.
using AdsVerification = engine::AdVerification;

// The one wrapper of the rewarded-advertising service. It keeps an
// advertisement loaded: one after initialisation and a new one whenever an
// advertisement is closed. Show plays the loaded one with the given
// verification data, or loads one and plays it as soon as it has loaded.
// A failed load is remembered until the game manager asks (isFailedToLoad),
// which turns it into the "ads failed to load" notice.
class AdsBuilder {
  public:
    // The unit of a client given none of its own (or an empty one).
    static constexpr const char* kDevelopmentAdUnitId = "quorvix-dev-rewarded";

    explicit AdsBuilder(engine::Engine& engine, std::string adUnitId = {});
    ~AdsBuilder();
    AdsBuilder(const AdsBuilder&) = delete;
    AdsBuilder& operator=(const AdsBuilder&) = delete;

    // Initialises the service; once it is ready, loads the first advertisement.
    void Init();
    // Replaces the current advertisement by a new one and requests it. With
    // `options` the new one is shown with them as soon as it has loaded.
    void Load(std::optional<AdsVerification> options);
    void Show(const std::string& uid, const std::string& rid);
    // Whether a load failed since the last call; asking clears it.
    bool isFailedToLoad();

    // The current advertisement of the service.
    std::unique_ptr<engine::RewardedAd> rewardedAd;
    // The options waiting for a load, and the last ones an advertisement was
    // shown with.
    std::optional<AdsVerification> ssvo;
    std::optional<AdsVerification> lastShown;
    bool isFailed = false;

  private:
    void OnLoaded();
    void ShowNow(const AdsVerification& options);
    engine::Engine& engine_;
    std::string adUnitId_;
    uint64_t generation_ = 0;  // counts the advertisements made
    // Service completions that outlive this object find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace economy
