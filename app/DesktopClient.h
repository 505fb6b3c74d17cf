#pragma once
#include <memory>
#include <string>

#include "app/Options.h"
#include "session/ClientOptions.h"

namespace mumble {
class MumbleVoiceService;
}

namespace app {

class DesktopPlatform;
class DesktopAudio;

// The environment variable that names where a watched test advertisement
// sends its verification data; unset: nowhere.
inline constexpr const char* kAdsVerifyUrlVariable = "QUORVIX_ADS_VERIFY_URL";

// The key the test advertisement signs its verification with: the
// environment's economy::kAdsVerifyKeyVariable, or empty for the development
// key. Never logged.
std::string AdsSigningKey();

// What the desktop program starts the client with: the lobby of the command
// line, the verification address of the environment, the page addresses of
// the settings, and the machine's microphone in the window (the headless
// client keeps one that records nothing).
ClientOptions DesktopClientOptions(const Options& opt);

// The voice chat on the voice server of the client's voice address: the
// mixed speakers go to `audio` (none: unheard, as in the headless client).
// `made` is told the service once the client has made it, for the driver's
// `heard`, and null again when it goes.
void UseVoiceServer(ClientOptions& client, DesktopAudio* audio,
                    std::shared_ptr<mumble::MumbleVoiceService*> made = nullptr);

// Lets the platform open exactly the pages the client holds in its settings.
void AllowSettingsPages(DesktopPlatform& platform, const ClientOptions& client);

}  // namespace app
