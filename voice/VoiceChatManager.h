#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "voice/VoiceEvent.h"
#include "voice/VoiceService.h"
#include "voice/VoiceSession.h"
#include "voice/VoiceSettings.h"

namespace engine {
class Engine;
}

// The one wrapper of the voice-and-text chat service. The game manager owns
// exactly one; everything else reaches it through the game manager. It holds
// the service client, the login of the current match and the channel
// sessions, and turns the service's notifications into the events below. All
// events are raised on the main thread. The lobby sees it as a VoiceSession.
class VoiceChatManager : public VoiceSession {
  public:
    enum class ChatCapability { TextOnly = 0, AudioOnly = 1, TextAndAudio = 2 };
    enum class TextMessageState { Sent = 0, Empty = 1, NotSent = 2, Failed = 3 };
    enum class ChangedProperty { None = 0, Speaking = 1, Typing = 2, Muted = 3 };

    using ParticipantValueChangedHandler = std::function<void(
        const std::string& username, const voice::ChannelId& channel, bool value)>;
    using ParticipantValueUpdatedHandler = std::function<void(
        const std::string& username, const voice::ChannelId& channel, double value)>;
    using ParticipantStatusChangedHandler =
        std::function<void(const std::string& username, const voice::ChannelId& channel,
                           const voice::ParticipantPtr& participant)>;
    using ChannelTextMessageChangedHandler =
        std::function<void(const std::string& sender, const voice::TextMessage& message)>;
    using LoginStatusChangedHandler = std::function<void()>;

    voice::Event<const std::string&, const voice::ChannelId&, bool> OnSpeechDetectedEvent;
    voice::Event<const std::string&, const voice::ChannelId&, double> OnAudioEnergyChangedEvent;
    voice::Event<const std::string&, const voice::ChannelId&, const voice::ParticipantPtr&>
        OnParticipantAddedEvent;
    voice::Event<const std::string&, const voice::ChannelId&, const voice::ParticipantPtr&>
        OnParticipantRemovedEvent;
    // (sender's display name, message)
    voice::Event<const std::string&, const voice::TextMessage&> OnTextMessageLogReceivedEvent;
    voice::Event<> OnUserLoggedInEvent;
    voice::Event<> OnUserLoggedOutEvent;

    // Every access token is valid for this long.
    static constexpr double kTokenLifetimeSeconds = 90;
    static constexpr int kOutputVolumeAdjustment = 10;

    VoiceChatManager(engine::Engine& engine, voice::VoiceService& service,
                     voice::VoiceSettings settings);
    // Cleans the service up and uninitialises the client (the application quits).
    ~VoiceChatManager() override;
    VoiceChatManager(const VoiceChatManager&) = delete;
    VoiceChatManager& operator=(const VoiceChatManager&) = delete;

    // Signs in under `displayName`; an empty `uniqueId` becomes a new random
    // GUID in text form.
    void Login(const std::string& displayName, std::string uniqueId);
    void Logout();
    void JoinChannel(const std::string& channelName, voice::ChannelType channelType,
                     ChatCapability chatCapability, bool switchTransmission,
                     std::optional<voice::Channel3DProperties> properties = std::nullopt);
    // Without a channel the message goes to the transmitting channel. When
    // nothing can carry it, the chat area shows "IDS_NOTCONNECTEDYET".
    TextMessageState SendTextMessage(const std::string& messageToSend,
                                     const voice::ChannelId* channel = nullptr,
                                     const std::string& applicationStanzaNamespace = "",
                                     const std::string& applicationStanzaBody = "");
    void DisconnectAllChannels();
    // Throws the client away with its login and makes a fresh one.
    void RestartClient();

    std::vector<voice::ChannelSessionPtr> ActiveChannels() const;
    std::vector<voice::AudioDevice> AudioInputDevices() const;
    std::vector<voice::AudioDevice> AudioOutputDevices() const;
    // The first channel session of the current account that is transmitting.
    voice::ChannelSessionPtr TransmittingSession() const;
    // Transmits into `session` only; none does nothing.
    void SetTransmittingSession(const voice::ChannelSessionPtr& session);
    // Mutes or unmutes the input devices (the microphone).
    void MuteInputDevices(bool muted);
    bool InputDevicesMuted() const;

    // ---- as the lobby sees it
    bool HasLogin() const override { return LoginSession != nullptr; }
    voice::LoginState State() const override {
        return LoginSession ? LoginSession->State() : voice::LoginState::LoggedOut;
    }
    // Logs out (through `logoutOfService` when set, so the game manager stops
    // listening first) and restarts the client. A failing step is logged and
    // the next one still runs.
    void LogoutAndRestart() override;
    std::function<void()> logoutOfService;

    voice::VoiceClient* client() const { return client_.get(); }
    const voice::AccountId& accountId() const { return accountId_; }
    const std::string& serverAddress() const { return settings_.serverAddress; }
    const std::string& domain() const { return settings_.domain; }
    const std::string& tokenIssuer() const { return settings_.tokenIssuer; }
    // The channel id this game uses for a channel name.
    voice::ChannelId MakeChannelId(
        const std::string& channelName,
        voice::ChannelType channelType = voice::ChannelType::NonPositional,
        std::optional<voice::Channel3DProperties> properties = std::nullopt) const;

    // Mirror of the login session's state.
    voice::LoginState LoginState = voice::LoginState::LoggedOut;
    voice::LoginSessionPtr LoginSession;

    // Where "IDS_NOTCONNECTEDYET" goes: the match screen's chat area, with
    // the text of the key in the current language. Unset: nowhere.
    std::function<void(const std::string& key)> showNotConnected;

  private:
    void StartClient();
    std::string Token(const std::string& action, const std::string& target);
    void WatchSession();
    void UnwatchSession();
    void WatchChannel(const voice::ChannelSessionPtr& channel);
    void UnwatchChannel(const voice::ChannelSession* channel);
    void UnwatchAllChannels();
    void OnSessionPropertyChanged(const std::string& property);
    void OnChannelPropertyChanged(const std::weak_ptr<voice::ChannelSession>& channel,
                                  const std::string& property);
    void OnParticipantBeforeRemoved(const std::weak_ptr<voice::ChannelSession>& channel,
                                    const voice::ParticipantPtr& participant);
    void ForgetChannel(const voice::ChannelSessionPtr& channel);

    engine::Engine& engine_;
    voice::VoiceService& service_;
    voice::VoiceSettings settings_;
    std::unique_ptr<voice::VoiceClient> client_;
    voice::AccountId accountId_;
    voice::LoginSessionPtr watchedSession_;
    voice::Event<const std::string&>::Id sessionWatch_ = 0;
    struct ChannelWatch {
        std::weak_ptr<voice::ChannelSession> session;
        uint64_t property = 0, added = 0, removed = 0, updated = 0, log = 0;
    };
    std::map<const voice::ChannelSession*, ChannelWatch> channelWatches_;
    uint64_t tokenSerial_ = 0;
};
