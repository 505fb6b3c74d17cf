#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "voice/VoiceService.h"

namespace engine {
class Engine;
}
namespace voice {
class MicrophoneSource;
class PlaybackRing;
}  // namespace voice

// The voice-and-text service on the voice server: one connection per login,
// the game's channels as the server's channels under its root, text as its
// text messages, voice as Opus frames through the connection's tunnel.
//
// Identity: the server's user name is the account's display name; the
// unique account name travels in the user's comment. Access: the client
// presents, for a match channel C, the access tokens of C and of its night
// channel C_2 (ChannelToken.h, from the account secret); the server's own
// access rules decide who enters which. The wrapper's signed tokens mean
// nothing to this server and are ignored.
//
// A user is in one server channel at a time. Connected to the match channel
// means being in C or C_2; connected to the night channel means its token is
// presented and the channel exists. Transmitting into a channel moves the
// user into it, so the microphone is heard only where the server lets it in.
//
// Driven by the engine: every frame polls the connections (completions and
// events come from there, never inline from a call), every fixed step sends
// the microphone's frames and plays one mixed frame.
namespace mumble {

struct VoiceBackEndConfig {
    // The secret the account signs in with; tokens are made from it. Never
    // logged. Unset or empty: no tokens are presented.
    std::function<std::string()> accountSecret;
    // The microphone; none: nothing is sent.
    std::shared_ptr<voice::MicrophoneSource> microphone;
    // Hands the mixed voice to the sound card (null when the client goes).
    std::function<void(voice::PlaybackRing*)> setPlayback;
    // The voice server's certificate fingerprint (see mumble::Options).
    std::string pinnedSha256;
    // On the engine's clock: how long a join may wait for its channel and
    // its access, and how often a refused join or move is asked again.
    double joinSeconds = 10;
    double retrySeconds = 1;
    // Keeps the last second of each speaker's decoded audio for Heard().
    bool keepHeardAudio = false;
};

// What one remote speaker sent the local player.
struct HeardSpeaker {
    std::uint32_t session = 0;
    std::string displayName;
    std::uint64_t framesReceived = 0;
    std::uint64_t framesDecoded = 0;
    double dominantHz = 0;  // of the last second decoded, 0 without keepHeardAudio
};

class MumbleVoiceService : public voice::VoiceService {
  public:
    MumbleVoiceService(engine::Engine& engine, VoiceBackEndConfig config);
    ~MumbleVoiceService() override;
    MumbleVoiceService(const MumbleVoiceService&) = delete;
    MumbleVoiceService& operator=(const MumbleVoiceService&) = delete;

    std::unique_ptr<voice::VoiceClient> CreateClient() override;
    bool AcceptsDevelopmentKey() const override { return false; }

    // The speakers the newest client heard, by session.
    std::vector<HeardSpeaker> Heard() const;
    // Voice frames the newest client sent.
    std::uint64_t FramesSent() const;
    // Bytes the newest client's connections sent and received.
    struct Traffic {
        std::uint64_t sent = 0, received = 0;
    };
    Traffic TrafficBytes() const;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace mumble
