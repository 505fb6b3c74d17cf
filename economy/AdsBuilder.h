#pragma once
#include <optional>
#include <string>

#include "engine/Routines.h"

namespace engine {
class Engine;
}

namespace economy {

// Server-side verification data shown with a rewarded advertisement: the
// advertising service passes it to the game's server, which credits the
// reward. The client never credits one itself.
struct AdsVerification {
    std::string userId;
    std::string customData;
};

// The one wrapper of the rewarded-advertising service. It keeps an
// advertisement loaded; Show plays the loaded one with the given
// verification data, or waits for the next one to load and plays it then.
// A failed load is remembered until the game manager asks (isFailedToLoad),
// which turns it into the "ads failed to load" notice.
class AdsBuilder {
  public:
    explicit AdsBuilder(engine::Engine& engine);
    ~AdsBuilder();
    AdsBuilder(const AdsBuilder&) = delete;
    AdsBuilder& operator=(const AdsBuilder&) = delete;

    // Initialises the service and loads the first advertisement.
    void Init();
    // Waits for an advertisement; with `options` it is shown as soon as it
    // has loaded, with those options.
    void Load(std::optional<AdsVerification> options);
    void Show(const std::string& uid, const std::string& rid);
    // Whether a load failed since the last call; asking clears it.
    bool isFailedToLoad();

    // The options waiting for a load, and the last ones an advertisement was
    // shown with.
    std::optional<AdsVerification> ssvo;
    std::optional<AdsVerification> lastShown;
    bool isFailed = false;

  private:
    void ShowNow(const AdsVerification& options);
    engine::Engine& engine_;
    engine::Routines::Handle poll_ = 0;
};

}  // namespace economy
