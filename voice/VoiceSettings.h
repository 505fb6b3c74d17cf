#pragma once
#include <string>

namespace voice {

// The development token key. Only the in-process service accepts it; a real
// voice server is configured with a key of its own that lives outside the
// repository.
inline constexpr const char* kDevelopmentTokenKey = "quorvix-development-voice-key";

// Where the voice service is and how this game signs its access tokens.
// The token key is a secret: nothing prints it, and it is read from the
// environment (QUORVIX_VOICE_KEY) rather than stored with the game.
struct VoiceSettings {
    std::string serverAddress = "inproc://quorvix-voice";
    std::string domain = "voice.quorvix.local";
    std::string tokenIssuer = "quorvix";
    std::string tokenKey = kDevelopmentTokenKey;

    // Defaults overridden by QUORVIX_VOICE_SERVER, QUORVIX_VOICE_DOMAIN,
    // QUORVIX_VOICE_ISSUER and QUORVIX_VOICE_KEY where they are set and not
    // empty.
    static VoiceSettings FromEnvironment();
    bool UsesDevelopmentKey() const { return tokenKey == kDevelopmentTokenKey; }
};

}  // namespace voice
