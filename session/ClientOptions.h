#pragma once
#include <memory>
#include <string>

#include "voice/VoiceSettings.h"

namespace voice {
class InProcessVoiceServer;
}

// Settings the client is started with. The desktop program fills them from its
// command line (--server HOST:PORT); tests point them at a loopback server.
struct ClientOptions {
    std::string serverHost = "127.0.0.1";  // the login (lobby) host
    int serverPort = 11867;
    // Web client id of the game's Google sign-in project. Empty on builds that
    // have none; the sign-in back end then decides what to do.
    std::string googleWebClientId;
    // The voice service's address, domain, token issuer and (secret) token
    // key, from the environment where set.
    voice::VoiceSettings voice = voice::VoiceSettings::FromEnvironment();
    // The in-process voice server to talk to (tests seat several players in
    // one); none: the client makes one of its own.
    std::shared_ptr<voice::InProcessVoiceServer> voiceServer;
};
