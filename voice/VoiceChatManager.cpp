/*
 * Keeps one login and its channel sessions with the chat service and turns their notifications
 * into the game's events. Login watches the login session's state; JoinChannel watches a channel
 * and connects it, and the handlers re-raise what arrives. Subscription ids are stored beside the
 * session they belong to, so they can be taken off when a channel disconnects, a login ends or the
 * client is replaced. A join needs a session that has reached LoggedIn, so callers wait for
 * OnUserLoggedInEvent after Login.
 */
#include "voice/VoiceChatManager.h"

#include <fmt/format.h>

#include <exception>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "voice/AccessToken.h"

using voice::ChannelSessionPtr;
using voice::ConnectionState;

VoiceChatManager::VoiceChatManager(engine::Engine& engine, voice::VoiceService& service,
                                   voice::VoiceSettings settings)
    : engine_(engine), service_(service), settings_(std::move(settings)) {
    StartClient();
    // Only the settings' names are written out, never their values: one of
    // them is the token key.
    bool placeholder = settings_.serverAddress.empty() || settings_.domain.empty() ||
                       settings_.tokenIssuer.empty() || settings_.tokenKey.empty() ||
                       (settings_.UsesDevelopmentKey() && !service_.AcceptsDevelopmentKey());
    // This is a warning only: the manager is built either way, and Token() applies the same key
    // test again when a token is needed.
    if (placeholder)
        engine::Log(
            "voice chat: the server address, domain, token issuer and token key settings must be "
            "replaced with "
            "this game's own values");
}

VoiceChatManager::~VoiceChatManager() {
    // The handlers capture this object, and sessions are shared pointers that others may still
    // hold, so the subscriptions must go before the members do.
    UnwatchAllChannels();
    UnwatchSession();
    if (client_) {
        client_->Cleanup();
        client_->Uninitialize();
    }
}

void VoiceChatManager::StartClient() {
    if (!client_) client_ = service_.CreateClient();
    // Runs on a newly created client too, so a VoiceClient must accept Uninitialize before its
    // first Initialize.
    client_->Uninitialize();
    client_->Initialize(voice::ClientConfig{});
    // Set here because RestartClient makes a new client, which would otherwise lack the
    // adjustment.
    client_->SetOutputVolumeAdjustment(kOutputVolumeAdjustment);
}

// The subject comes from accountId_, so Login must have assigned that before a token is made. An
// empty result means no token could be signed.
std::string VoiceChatManager::Token(const std::string& action, const std::string& target) {
    // The development key signs nothing for a service that does not expect it.
    if (settings_.tokenKey.empty() ||
        (settings_.UsesDevelopmentKey() && !service_.AcceptsDevelopmentKey()))
        return {};
    voice::TokenClaims c;
    c.issuer = settings_.tokenIssuer;
    c.action = action;
    c.subject = accountId_.Uri();
    c.target = target;
    // Milliseconds are cut to whole seconds before the lifetime is added: 5000900 ms becomes 5000
    // s, and the token expires at 5090.
    c.expiresUtcSec =
        engine_.clock().WallUtcMs() / 1000 + static_cast<int64_t>(kTokenLifetimeSeconds);
    // The first token carries 1. RestartClient leaves the counter alone, so serials do not start
    // over with a new client.
    c.serial = ++tokenSerial_;
    return voice::MakeToken(c, settings_.tokenKey);
}

voice::ChannelId VoiceChatManager::MakeChannelId(
    const std::string& channelName, voice::ChannelType channelType,
    std::optional<voice::Channel3DProperties> properties) const {
    return voice::ChannelId{settings_.tokenIssuer, channelName, settings_.domain, channelType,
                            properties};
}

// ---- login

void VoiceChatManager::Login(const std::string& displayName, std::string uniqueId) {
    if (uniqueId.empty()) {
        auto& rng = engine_.random();
        uint64_t a = rng(), b = rng();
        // Replaces the top hex digit of the low 16 bits: 0xABCD becomes 0x4BCD, which prints as
        // the third group.
        a = (a & ~0xF000ull) | 0x4000ull;        // version 4
        // Fixes the top two bits, so the fourth group starts with 8, 9, a or b.
        b = (b & ~(3ull << 62)) | (2ull << 62);  // variant 10
        // The first number gives 8, 4 and 4 digits, the second 4 and 12; zero padding keeps the
        // length at 36 characters.
        uniqueId = fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", a >> 32, (a >> 16) & 0xFFFF,
                               a & 0xFFFF, b >> 48, b & 0xFFFFFFFFFFFFull);
    }
    accountId_ = voice::AccountId{settings_.tokenIssuer, uniqueId, settings_.domain, displayName};
    LoginSession = client_->GetLoginSession(accountId_);
    WatchSession();
    // The account is already logged in or changing state. Watching it again is enough, and a
    // second BeginLogin is not sent.
    if (LoginSession->State() != voice::LoginState::LoggedOut) return;
    // Held weakly so that a pending completion does not keep a discarded session alive.
    std::weak_ptr<voice::LoginSession> session = LoginSession;
    LoginSession->BeginLogin(settings_.serverAddress, Token("login", ""),
                             voice::SubscriptionMode::Accept,
                             [this, session](const std::string& error) {
                                 if (error.empty()) return;
                                 engine::Log("voice login failed: {}", error);
                                 // A late failure of an earlier login must not end the watch on a
                                 // newer session. When both sides are null, UnwatchSession has
                                 // nothing to do.
                                 if (session.lock() == watchedSession_) UnwatchSession();
                             });
}

void VoiceChatManager::Logout() {
    if (!LoginSession) return;
    voice::LoginState s = LoginSession->State();
    if (s == voice::LoginState::LoggedOut || s == voice::LoginState::LoggingOut) return;
    // Raised before the logout starts, so listeners still find the session and its channels in
    // place.
    OnUserLoggedOutEvent.Raise();
    UnwatchSession();
    // Checked again because a listener of the event above may have reset the session, for example
    // through RestartClient.
    if (LoginSession) LoginSession->Logout();
}

void VoiceChatManager::WatchSession() {
    // Logging in again with the same account gives the same session; subscribing twice would raise
    // each event twice.
    if (watchedSession_ == LoginSession) return;
    UnwatchSession();
    watchedSession_ = LoginSession;
    if (!watchedSession_) return;
    sessionWatch_ = watchedSession_->PropertyChanged.Subscribe(
        [this](const std::string& p) { OnSessionPropertyChanged(p); });
}

void VoiceChatManager::UnwatchSession() {
    if (watchedSession_) watchedSession_->PropertyChanged.Unsubscribe(sessionWatch_);
    watchedSession_.reset();
    sessionWatch_ = 0;
}

void VoiceChatManager::OnSessionPropertyChanged(const std::string& property) {
    if (property != "State" || !watchedSession_) return;
    LoginState = watchedSession_->State();
    switch (LoginState) {
        case voice::LoginState::LoggedOut:
            engine::Log("voice: logged out");
            // Removing the subscription from inside its own handler works because Event::Raise
            // calls through a copy of the list. Clearing watchedSession_ also lets the next Login
            // subscribe again.
            UnwatchSession();
            break;
        case voice::LoginState::LoggedIn:
            engine::Log("voice: logged in as {}", accountId_.displayName);
            OnUserLoggedInEvent.Raise();
            break;
        case voice::LoginState::LoggingIn:
            engine::Log("voice: logging in");
            break;
        case voice::LoginState::LoggingOut:
            engine::Log("voice: logging out");
            break;
    }
}

// ---- channels

void VoiceChatManager::JoinChannel(const std::string& channelName, voice::ChannelType channelType,
                                   ChatCapability chatCapability, bool switchTransmission,
                                   std::optional<voice::Channel3DProperties> properties) {
    if (!LoginSession || LoginSession->State() != voice::LoginState::LoggedIn) {
        engine::Log("Cannot join a channel when not logged in.");
        return;
    }
    voice::ChannelId id = MakeChannelId(channelName, channelType, properties);
    ChannelSessionPtr channel = LoginSession->GetChannelSession(id);
    // A new session starts out disconnected. In another state the channel is already joined or
    // changing, so a repeated join does nothing.
    if (channel->ChannelState() != ConnectionState::Disconnected) return;
    WatchChannel(channel);
    // TextOnly gives audio false and text true, AudioOnly the reverse, and TextAndAudio sets both.
    channel->BeginConnect(chatCapability != ChatCapability::TextOnly,
                          chatCapability != ChatCapability::AudioOnly, switchTransmission,
                          Token("join", id.Uri()), [](const std::string& error) {
                              if (!error.empty())
                                  engine::Log("Could not connect to voice channel: {}", error);
                          });
}

void VoiceChatManager::WatchChannel(const ChannelSessionPtr& channel) {
    // The map is keyed by address. A new session could be allocated where a dead one was, and a
    // stale entry would make it look already watched.
    std::erase_if(channelWatches_, [](auto& kv) { return kv.second.session.expired(); });
    if (channelWatches_.count(channel.get())) return;
    // The handlers are stored in the channel's own events, so a shared pointer in them would form
    // a cycle and keep the channel alive.
    std::weak_ptr<voice::ChannelSession> w = channel;
    ChannelWatch watch;
    watch.session = channel;
    watch.property = channel->PropertyChanged.Subscribe(
        [this, w](const std::string& p) { OnChannelPropertyChanged(w, p); });
    watch.added = channel->ParticipantAdded.Subscribe([this, w](const voice::ParticipantPtr& p) {
        if (auto c = w.lock()) OnParticipantAddedEvent.Raise(p->Account().name, c->Channel(), p);
    });
    watch.removed = channel->ParticipantBeforeRemoved.Subscribe(
        [this, w](const voice::ParticipantPtr& p) { OnParticipantBeforeRemoved(w, p); });
    watch.updated = channel->ParticipantValueUpdated.Subscribe(
        [this, w](const voice::ParticipantPtr& p, const std::string& prop) {
            auto c = w.lock();
            if (!c) return;
            if (prop == "SpeechDetected")
                OnSpeechDetectedEvent.Raise(p->Account().name, c->Channel(), p->SpeechDetected());
            else if (prop == "AudioEnergy")
                OnAudioEnergyChangedEvent.Raise(p->Account().name, c->Channel(), p->AudioEnergy());
        });
    // Passes the sender's display name, whereas the participant events pass the unique account
    // name.
    watch.log = channel->MessageLogAdded.Subscribe([this](const voice::TextMessage& m) {
        OnTextMessageLogReceivedEvent.Raise(m.sender.displayName, m);
    });
    channelWatches_[channel.get()] = watch;
}

void VoiceChatManager::UnwatchChannel(const voice::ChannelSession* channel) {
    auto it = channelWatches_.find(channel);
    if (it == channelWatches_.end()) return;
    // If the session is gone, its events went with it and just the map entry is left to erase.
    if (auto c = it->second.session.lock()) {
        c->PropertyChanged.Unsubscribe(it->second.property);
        c->ParticipantAdded.Unsubscribe(it->second.added);
        c->ParticipantBeforeRemoved.Unsubscribe(it->second.removed);
        c->ParticipantValueUpdated.Unsubscribe(it->second.updated);
        c->MessageLogAdded.Unsubscribe(it->second.log);
    }
    channelWatches_.erase(it);
}

void VoiceChatManager::UnwatchAllChannels() {
    while (!channelWatches_.empty()) UnwatchChannel(channelWatches_.begin()->first);
}

void VoiceChatManager::ForgetChannel(const ChannelSessionPtr& channel) {
    // Unwatched first, so that notifications caused by the deletion no longer reach the handlers.
    // The caller must hold a shared pointer, as the channel is still read afterwards.
    UnwatchChannel(channel.get());
    if (LoginSession) LoginSession->DeleteChannelSession(channel->Channel());
}

void VoiceChatManager::OnParticipantBeforeRemoved(const std::weak_ptr<voice::ChannelSession>& w,
                                                  const voice::ParticipantPtr& participant) {
    auto channel = w.lock();
    if (!channel) return;
    // When the local player leaves, the channel is forgotten before the event goes out; the locked
    // pointer keeps it valid for the raise below.
    if (participant->IsSelf()) ForgetChannel(channel);
    OnParticipantRemovedEvent.Raise(participant->Account().name, channel->Channel(), participant);
}

void VoiceChatManager::OnChannelPropertyChanged(const std::weak_ptr<voice::ChannelSession>& w,
                                                const std::string& property) {
    auto channel = w.lock();
    if (!channel) return;
    // Reports each participant as silent once audio is gone, so a listener showing who speaks is
    // not left with an old true value.
    if (property == "AudioState" && channel->AudioState() == ConnectionState::Disconnected) {
        for (auto& p : channel->Participants())
            OnSpeechDetectedEvent.Raise(p->Account().name, channel->Channel(), false);
    }
    // Both halves must be down. If audio drops while text is still Connected the session stays,
    // and the later TextState change removes it.
    if ((property == "AudioState" || property == "TextState") &&
        channel->AudioState() == ConnectionState::Disconnected &&
        channel->TextState() == ConnectionState::Disconnected)
        ForgetChannel(channel);
}

VoiceChatManager::TextMessageState VoiceChatManager::SendTextMessage(
    const std::string& messageToSend, const voice::ChannelId* channel,
    const std::string& applicationStanzaNamespace, const std::string& applicationStanzaBody) {
    std::optional<voice::ChannelId> target;
    if (channel) target = *channel;
    auto active = ActiveChannels();
    // An explicitly named channel is never replaced by the transmitting one, even when it cannot
    // carry text.
    if (!target && !active.empty()) {
        if (auto t = TransmittingSession()) target = t->Channel();
    }
    if (target) {
        // Tested only once a target exists: an empty message with no target ends in NotSent and
        // the notice instead.
        if (messageToSend.empty()) return TextMessageState::Empty;
        std::string uri = target->Uri();
        for (auto& c : active) {
            if (c->Channel().Uri() != uri || c->TextState() != ConnectionState::Connected) continue;
            c->BeginSendText(messageToSend, applicationStanzaNamespace, applicationStanzaBody,
                             [](const std::string& error) {
                                 if (!error.empty())
                                     engine::Log("SendTextMessage failed with exception {}", error);
                             });
            // Sent means handed to the service. A later failure reaches the log, not the caller.
            return TextMessageState::Sent;
        }
    }
    if (showNotConnected) showNotConnected("IDS_NOTCONNECTEDYET");
    return TextMessageState::NotSent;
}

void VoiceChatManager::DisconnectAllChannels() {
    if (!LoginSession) return;
    for (auto& c : LoginSession->ChannelSessions()) c->Disconnect();
}

void VoiceChatManager::RestartClient() {
    // Cleanup needs the client still initialised, so it comes before Uninitialize, as in the
    // destructor.
    if (client_) client_->Cleanup();
    UnwatchAllChannels();
    UnwatchSession();
    if (client_) {
        client_->Uninitialize();
        client_.reset();
        LoginSession.reset();
        accountId_ = {};
        // Reset by hand because the watch is already off and no state change will arrive to update
        // the mirror.
        LoginState = voice::LoginState::LoggedOut;
    }
    // With client_ now null, this creates a new client rather than initialising the old one again.
    StartClient();
}

void VoiceChatManager::LogoutAndRestart() {
    try {
        // The callback replaces both default steps, so it has to disconnect the channels and log
        // out itself.
        if (logoutOfService) {
            logoutOfService();
        } else {
            DisconnectAllChannels();
            Logout();
        }
    } catch (const std::exception& e) {
        engine::Log("voice logout failed: {}", e.what());
    }
    // A separate try block, so that an exception during logout does not prevent the restart.
    try {
        RestartClient();
    } catch (const std::exception& e) {
        engine::Log("voice restart failed: {}", e.what());
    }
}

std::vector<ChannelSessionPtr> VoiceChatManager::ActiveChannels() const {
    if (!LoginSession) return {};
    // Sessions are returned whatever their connection state, which is why SendTextMessage checks
    // TextState itself.
    return LoginSession->ChannelSessions();
}

std::vector<voice::AudioDevice> VoiceChatManager::AudioInputDevices() const {
    // No null check is needed: the constructor creates the client, and RestartClient replaces it
    // before returning.
    return client_->AudioInputDevices();
}
std::vector<voice::AudioDevice> VoiceChatManager::AudioOutputDevices() const {
    return client_->AudioOutputDevices();
}

ChannelSessionPtr VoiceChatManager::TransmittingSession() const {
    for (auto& c : ActiveChannels())
        if (c->IsTransmitting()) return c;
    return nullptr;
}

void VoiceChatManager::SetTransmittingSession(const ChannelSessionPtr& session) {
    if (!session || !LoginSession) return;
    LoginSession->SetTransmissionToChannel(session->Channel());
}

void VoiceChatManager::MuteInputDevices(bool muted) {
    client_->SetInputMuted(muted);
}
bool VoiceChatManager::InputDevicesMuted() const {
    return client_->InputMuted();
}
