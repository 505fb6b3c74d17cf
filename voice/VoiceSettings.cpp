/*
 * Builds the voice settings by letting environment variables replace the struct's defaults one
 * field at a time.
 */
#include "voice/VoiceSettings.h"

#include <cstdlib>

namespace voice {

namespace {
void FromEnv(const char* name, std::string& value) {
    const char* v = std::getenv(name);
    // The null test must come before the dereference; assigning copies the text, so later
    // environment changes don't reach value.
    if (v != nullptr && *v != '\0') value = v;
}
}  // namespace

VoiceSettings VoiceSettings::FromEnvironment() {
    VoiceSettings s;
    FromEnv("QUORVIX_VOICE_SERVER", s.serverAddress);
    FromEnv("QUORVIX_VOICE_DOMAIN", s.domain);
    FromEnv("QUORVIX_VOICE_ISSUER", s.tokenIssuer);
    FromEnv("QUORVIX_VOICE_KEY", s.tokenKey);
    return s;
}

}  // namespace voice
