#include "app/DesktopClient.h"

#include <cstdlib>

#include "app/DesktopMicrophone.h"
#include "app/DesktopPlatform.h"
#include "economy/AdCallback.h"

namespace app {

ClientOptions DesktopClientOptions(const Options& opt) {
    ClientOptions client;
    if (!opt.serverHost.empty()) {
        client.serverHost = opt.serverHost;
        client.serverPort = opt.serverPort;
    }
    if (!opt.voiceHost.empty()) {
        client.voiceHost = opt.voiceHost;
        client.voicePort = opt.voicePort;
    }
    if (const char* url = std::getenv(kAdsVerifyUrlVariable); url != nullptr)
        client.adsVerificationUrl = url;
    if (!opt.headless) client.microphone = std::make_shared<DesktopMicrophone>();
    return client;
}

std::string AdsSigningKey() {
    const char* key = std::getenv(economy::kAdsVerifyKeyVariable);
    return key ? key : "";
}

void AllowSettingsPages(DesktopPlatform& platform, const ClientOptions& client) {
    for (const std::string& page : client.WebPages()) platform.AllowURL(page);
}

}  // namespace app
