#pragma once
#include <string>

// Settings the client is started with. The desktop program fills them from its
// command line (--server HOST:PORT); tests point them at a loopback server.
struct ClientOptions {
    std::string serverHost = "127.0.0.1";  // the login (lobby) host
    int serverPort = 11867;
    // Web client id of the game's Google sign-in project. Empty on builds that
    // have none; the sign-in back end then decides what to do.
    std::string googleWebClientId;
};
