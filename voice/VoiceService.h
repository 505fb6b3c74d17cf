#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "voice/VoiceEvent.h"

// The voice-and-text chat service as the client sees it: a client object, a
// login session per account, a channel session per joined channel, the
// participants of a channel and its text messages. Everything behind these
// interfaces (transport, codecs, presence, token checking) belongs to the
// service.
//
// Threading: every completion and every event of these objects is delivered
// on the main thread, and never inline from the call that caused it (a Begin*
// call returns before its completion runs). Calls are made on the main thread.

namespace voice {

enum class LoginState { LoggedOut = 0, LoggedIn = 1, LoggingIn = 2, LoggingOut = 3 };

// State of a channel session, and separately of its audio and its text.
enum class ConnectionState { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3 };

enum class ChannelType { NonPositional = 0, Positional = 1, Echo = 2 };

enum class SubscriptionMode { Accept = 0, Block = 1, Defer = 2 };

// Distance model of a positional channel. Non-positional channels have none.
struct Channel3DProperties {
    int audibleDistance = 32;
    int conversationalDistance = 1;
    double audioFadeIntensityByDistance = 1.0;
    int audioFadeModel = 1;
    bool operator==(const Channel3DProperties&) const = default;
};

// An account of the service: issuer (the game), the unique name, the service
// domain and the name shown to others.
struct AccountId {
    std::string issuer;
    std::string name;
    std::string domain;
    std::string displayName;
    // The address the service knows the account by; the display name is not
    // part of it.
    std::string Uri() const;
    bool operator==(const AccountId& o) const { return Uri() == o.Uri(); }
};

struct ChannelId {
    std::string issuer;
    std::string name;
    std::string domain;
    ChannelType type = ChannelType::NonPositional;
    std::optional<Channel3DProperties> properties;
    std::string Uri() const;
    bool operator==(const ChannelId& o) const { return Uri() == o.Uri(); }
};

struct AudioDevice {
    std::string key;
    std::string name;
};

struct ClientConfig {
    // The game prepares the platform (audio session, permissions) itself.
    bool skipPrepareForVoice = true;
};

struct TextMessage {
    AccountId sender;  // name and display name of the sender
    std::string message;
    std::string applicationStanzaNamespace;  // empty for ordinary chat
    std::string applicationStanzaBody;
    int64_t receivedUtcMs = 0;
};

// Called once when an asynchronous operation ends; an empty error is success.
using Completion = std::function<void(const std::string& error)>;

class Participant {
  public:
    virtual ~Participant() = default;
    virtual const AccountId& Account() const = 0;
    // The local player's own entry in the channel.
    virtual bool IsSelf() const = 0;
    virtual bool SpeechDetected() const = 0;
    virtual double AudioEnergy() const = 0;  // 0 to 1
    // Silences this participant for the local player only.
    virtual bool LocalMute() const = 0;
    virtual void SetLocalMute(bool mute) = 0;

    // Property names: "SpeechDetected", "AudioEnergy", "LocalMute".
    Event<const std::string&> PropertyChanged;
};
using ParticipantPtr = std::shared_ptr<Participant>;

class ChannelSession {
  public:
    virtual ~ChannelSession() = default;
    virtual const ChannelId& Channel() const = 0;
    virtual ConnectionState ChannelState() const = 0;
    virtual ConnectionState AudioState() const = 0;
    virtual ConnectionState TextState() const = 0;
    // This channel receives the local microphone.
    virtual bool IsTransmitting() const = 0;
    virtual std::vector<ParticipantPtr> Participants() const = 0;
    virtual std::vector<TextMessage> MessageLog() const = 0;

    // Joins the channel with audio and/or text. `token` is a connect token
    // for this channel (see AccessToken.h). With `switchTransmission` the
    // login session transmits into this channel only once joined.
    virtual void BeginConnect(bool connectAudio, bool connectText, bool switchTransmission,
                              const std::string& token, Completion done) = 0;
    // Leaves the channel (audio and text).
    virtual void Disconnect() = 0;
    // Connects or disconnects the audio of a joined channel.
    virtual void BeginSetAudioConnected(bool connect, bool switchTransmission, Completion done) = 0;
    virtual void BeginSendText(const std::string& message,
                               const std::string& applicationStanzaNamespace,
                               const std::string& applicationStanzaBody, Completion done) = 0;

    // Property names: "ChannelState", "AudioState", "TextState", "IsTransmitting".
    Event<const std::string&> PropertyChanged;
    Event<const ParticipantPtr&> ParticipantAdded;
    Event<const ParticipantPtr&> ParticipantBeforeRemoved;
    // (participant, property name) as in Participant::PropertyChanged.
    Event<const ParticipantPtr&, const std::string&> ParticipantValueUpdated;
    Event<const TextMessage&> MessageLogAdded;
};
using ChannelSessionPtr = std::shared_ptr<ChannelSession>;

class LoginSession {
  public:
    virtual ~LoginSession() = default;
    virtual const AccountId& Key() const = 0;
    virtual LoginState State() const = 0;

    // `token` is a login token for Key() (see AccessToken.h).
    virtual void BeginLogin(const std::string& serverUri, const std::string& token,
                            SubscriptionMode mode, Completion done) = 0;
    // Leaves every channel and ends the login; the state passes through
    // LoggingOut to LoggedOut.
    virtual void Logout() = 0;

    virtual std::vector<ChannelSessionPtr> ChannelSessions() const = 0;
    // The session of a channel, created (disconnected) when there is none yet.
    virtual ChannelSessionPtr GetChannelSession(const ChannelId& channel) = 0;
    virtual void DeleteChannelSession(const ChannelId& channel) = 0;
    // Single transmission mode: the microphone goes into `channel` only.
    virtual void SetTransmissionToChannel(const ChannelId& channel) = 0;

    // Property names: "State".
    Event<const std::string&> PropertyChanged;
};
using LoginSessionPtr = std::shared_ptr<LoginSession>;

class VoiceClient {
  public:
    virtual ~VoiceClient() = default;
    virtual void Initialize(const ClientConfig& config) = 0;
    virtual void Uninitialize() = 0;
    virtual bool IsInitialized() const = 0;
    // Releases what the service holds for the process (end of a session of
    // use, or quitting).
    virtual void Cleanup() = 0;

    // Volume adjustment of every output device, -50 to 50 (0: unchanged).
    virtual void SetOutputVolumeAdjustment(int adjustment) = 0;
    virtual int OutputVolumeAdjustment() const = 0;
    // Mutes the input devices: nothing the microphone picks up is sent.
    virtual void SetInputMuted(bool muted) = 0;
    virtual bool InputMuted() const = 0;
    virtual std::vector<AudioDevice> AudioInputDevices() const = 0;
    virtual std::vector<AudioDevice> AudioOutputDevices() const = 0;

    // The login session of an account, created (logged out) when there is
    // none yet; the same account gives the same session.
    virtual LoginSessionPtr GetLoginSession(const AccountId& account) = 0;
};

// The service library: makes client objects.
class VoiceService {
  public:
    virtual ~VoiceService() = default;
    virtual std::unique_ptr<VoiceClient> CreateClient() = 0;
    // True for a service that lives in this process and checks tokens against
    // the development key; a real server is never given that key.
    virtual bool AcceptsDevelopmentKey() const = 0;
};

}  // namespace voice
