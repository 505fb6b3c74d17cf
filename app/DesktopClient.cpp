/*
 * Turns the desktop program's command line and environment into the settings the client starts
 * with, and connects the client to the desktop's audio and platform. DesktopClientOptions fills in
 * the addresses and the microphone; UseVoiceServer then reads the voice address from those
 * options, so it must come after they are set. It installs a factory that builds the voice service
 * later, when the client calls it.
 */
#include "app/DesktopClient.h"

#include <cstdlib>

#include "app/DesktopAudio.h"
#include "app/DesktopMicrophone.h"
#include "app/DesktopPlatform.h"
#include "economy/AdCallback.h"
#include "mumble/MumbleVoiceService.h"

namespace app {

ClientOptions DesktopClientOptions(const Options& opt) {
    ClientOptions client;
    // A port counts only together with its host; without a host the defaults of ClientOptions stay
    // for both.
    if (!opt.serverHost.empty()) {
        client.serverHost = opt.serverHost;
        client.serverPort = opt.serverPort;
    }
    if (!opt.voiceHost.empty()) {
        client.voiceHost = opt.voiceHost;
        client.voicePort = opt.voicePort;
    }
    if (!opt.newsHost.empty())
        client.newsAddress = "http://" + opt.newsHost + ":" + std::to_string(opt.newsPort);
    if (!opt.recordsHost.empty())
        client.recordsAddress = "http://" + opt.recordsHost + ":" + std::to_string(opt.recordsPort);
    if (const char* url = std::getenv(kAdsVerifyUrlVariable); url != nullptr)
        client.adsVerificationUrl = url;
    if (!opt.headless) client.microphone = std::make_shared<DesktopMicrophone>();
    return client;
}

namespace {

// Tells `made` when the service goes, as the client's voice chat goes.
class TrackedVoiceService : public mumble::MumbleVoiceService {
  public:
    TrackedVoiceService(engine::Engine& engine, mumble::VoiceBackEndConfig config,
                        std::shared_ptr<mumble::MumbleVoiceService*> made)
        : MumbleVoiceService(engine, std::move(config)), made_(std::move(made)) {
        // Set only once the base class is built, so the slot does not point to a half-made
        // service.
        if (made_) *made_ = this;
    }
    ~TrackedVoiceService() override {
        // A newer service may have taken the slot before this one goes; then its pointer must
        // stay.
        if (made_ && *made_ == this) *made_ = nullptr;
    }

  private:
    std::shared_ptr<mumble::MumbleVoiceService*> made_;
};

}  // namespace

void UseVoiceServer(ClientOptions& client, DesktopAudio* audio,
                    std::shared_ptr<mumble::MumbleVoiceService*> made) {
    // Without a usable address the factory is left as it was.
    if (client.voiceHost.empty() || client.voicePort <= 0) return;
    // The factory holds `audio` as a plain pointer, so the audio object must outlive the options
    // and any service made from them.
    client.makeVoiceService = [audio, made](engine::Engine& engine,
                                            std::shared_ptr<voice::MicrophoneSource> microphone,
                                            std::function<std::string()> accountSecret) {
        mumble::VoiceBackEndConfig config;
        config.accountSecret = std::move(accountSecret);
        config.microphone = std::move(microphone);
        if (audio)
            config.setPlayback = [audio](voice::PlaybackRing* ring) {
                audio->SetVoicePlayback(ring);
            };
        // Without a window the decoded voice is kept for the driver's `heard`.
        config.keepHeardAudio = audio == nullptr;
        return std::unique_ptr<voice::VoiceService>(
            std::make_unique<TrackedVoiceService>(engine, std::move(config), made));
    };
}

std::string AdsSigningKey() {
    const char* key = std::getenv(economy::kAdsVerifyKeyVariable);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    return key ? key : "";
}

void AllowSettingsPages(DesktopPlatform& platform, const ClientOptions& client) {
    // The pages are read once, so addresses changed after this call are not covered.
    for (const std::string& page : client.WebPages()) platform.AllowURL(page);
}

}  // namespace app
