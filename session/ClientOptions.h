#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "voice/VoiceSettings.h"

namespace engine {
class Engine;
}
namespace voice {
class InProcessVoiceServer;
class MicrophoneSource;
class VoiceService;
}  // namespace voice

// Settings the client is started with. The desktop program fills them from its
// command line (--server HOST:PORT); tests point them at a loopback server.
struct ClientOptions {
    std::string serverHost = "127.0.0.1";  // the login (lobby) host
    int serverPort = 11867;
    // The voice server (the development server runs its own on this port).
    std::string voiceHost = "127.0.0.1";
    int voicePort = 11900;
    // Web client id of the game's Google sign-in project. Empty on builds that
    // have none; the sign-in back end then decides what to do.
    std::string googleWebClientId;
    // The voice service's address, domain, token issuer and (secret) token
    // key, from the environment where set.
    voice::VoiceSettings voice = voice::VoiceSettings::FromEnvironment();
    // The in-process voice server to talk to (tests seat several players in
    // one); none: the client makes one of its own.
    std::shared_ptr<voice::InProcessVoiceServer> voiceServer;
    // Makes the voice service on the voice server at voiceHost:voicePort
    // (the program sets it; tests leave it unset for the in-process one).
    // It gets the microphone and the account secret, which it never logs.
    std::function<std::unique_ptr<voice::VoiceService>(
        engine::Engine& engine, std::shared_ptr<voice::MicrophoneSource> microphone,
        std::function<std::string()> accountSecret)>
        makeVoiceService;
    // The platform's microphone (the level meter records from it); none: a
    // microphone without devices, which records nothing.
    std::shared_ptr<voice::MicrophoneSource> microphone;

    // The news service: its address (scheme, host and port); the list of a
    // language is at /news/{language} there. Empty (the desktop's default,
    // which `make run` sets to the development server's news port): no news
    // is fetched.
    std::string newsAddress;
    // Where the records of the player's own online matches are fetched
    // after each sign-in (scheme, host and port); empty: they are not.
    std::string recordsAddress;

    // The store's product ids begin with this (the game's store id and a
    // point); a gem bundle's product is this, "gem" and its count.
    std::string storeProductPrefix = "com.quorvix.game.";

    // The rewarded advertisement unit; empty: the development unit.
    std::string rewardedAdUnitId;
    // Where the desktop's test advertisement sends its verification data
    // (user id, custom data) once watched, standing in for the advertising
    // service's call to the game's server; empty: it is sent nowhere.
    std::string adsVerificationUrl;

    // Pages opened in the system browser. They are the only addresses the
    // client ever opens; an empty one opens nothing. The defaults are
    // development placeholders on this machine until a build sets its own.
    // Community pages by social service id (Define::SOCIAL_DISCORD 1 to
    // SOCIAL_YOUTUBE 7; index 0 is unused).
    std::array<std::string, 8> communityPages = {
        "",
        "http://127.0.0.1/quorvix/community/discord",
        "http://127.0.0.1/quorvix/community/facebook",
        "http://127.0.0.1/quorvix/community/reddit",
        "http://127.0.0.1/quorvix/community/instagram",
        "http://127.0.0.1/quorvix/community/tiktok",
        "http://127.0.0.1/quorvix/community/twitter",
        "http://127.0.0.1/quorvix/community/youtube",
    };
    std::string helpCentrePage = "http://127.0.0.1/quorvix/help";
    std::string helpCentrePageTurkish = "http://127.0.0.1/quorvix/help/tr";  // language "tr-tr"
    std::string storePage = "http://127.0.0.1/quorvix/store";  // where the rate-us pop-up sends

    // Every page address above that is set.
    std::vector<std::string> WebPages() const {
        std::vector<std::string> pages;
        for (const std::string& p : communityPages)
            if (!p.empty()) pages.push_back(p);
        for (const std::string* p : {&helpCentrePage, &helpCentrePageTurkish, &storePage})
            if (!p->empty()) pages.push_back(*p);
        return pages;
    }
};
