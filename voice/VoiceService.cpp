/*
 * Builds the text addresses that serve as identity, since accounts and channels compare equal by
 * Uri().
 */
#include "voice/VoiceService.h"

namespace voice {

std::string AccountId::Uri() const {
    return "qvvoice:account/" + issuer + "/" + name + "@" + domain;
}

std::string ChannelId::Uri() const {
    static constexpr const char* kKinds[] = {"np", "pos", "echo"};
    std::string uri = "qvvoice:channel/";
    uri += kKinds[static_cast<int>(type) % 3];
    uri += "/" + issuer + "/" + name + "@" + domain;
    if (properties) {
        // Same-named channels with different distance settings are therefore different channels;
        // the defaults append "!32-1-1.000000-1".
        uri += "!" + std::to_string(properties->audibleDistance) + "-" +
               std::to_string(properties->conversationalDistance) + "-" +
               std::to_string(properties->audioFadeIntensityByDistance) + "-" +
               std::to_string(properties->audioFadeModel);
    }
    return uri;
}

}  // namespace voice
