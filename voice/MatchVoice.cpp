// The match's voice chat: signing in when the game server seats the player,
// the match and night channels, presence, binding voice participants to seats
// and turning channel text into chat lines.
#include "voice/MatchVoice.h"

#include <exception>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "voice/InProcessVoiceService.h"
#include "voice/VoiceChatManager.h"

using Cap = VoiceChatManager::ChatCapability;

namespace {

// A value outside the enum falls through the switch and reads as "Open".
const char* StatusName(MatchVoice::MatchStatus s) {
    switch (s) {
        case MatchVoice::MatchStatus::Open:
            return "Open";
        case MatchVoice::MatchStatus::Closed:
            return "Closed";
        case MatchVoice::MatchStatus::Seeking:
            return "Seeking";
    }
    return "Open";
}

// Voice steps never stop the lobby or the match: a failure is logged and the
// caller goes on with its next step.
template <typename F>
void Guarded(const char* what, F&& f) {
    // Only exceptions derived from std::exception stop here; anything else still reaches the
    // caller.
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log("voice: {} failed: {}", what, e.what());
    }
}

}  // namespace

namespace {

std::unique_ptr<voice::VoiceService> InProcess(engine::Engine& engine,
                                               std::shared_ptr<voice::InProcessVoiceServer> server,
                                               const voice::VoiceSettings& settings) {
    // Without a shared server this client gets a private one, built from the same settings, so no
    // other player is on it.
    if (!server)
        server = std::make_shared<voice::InProcessVoiceServer>(settings.tokenKey,
                                                               settings.serverAddress);
    return std::make_unique<voice::InProcessVoiceService>(server, engine);
}

}  // namespace

MatchVoice::MatchVoice(engine::Engine& engine, std::shared_ptr<voice::InProcessVoiceServer> server,
                       const voice::VoiceSettings& settings)
    : MatchVoice(engine, InProcess(engine, std::move(server), settings), settings) {}

MatchVoice::MatchVoice(engine::Engine& engine, std::unique_ptr<voice::VoiceService> service,
                       const voice::VoiceSettings& settings)
    : engine_(engine), voiceService_(std::move(service)) {
    // The manager works on the service by reference, so voiceService_ has to be set before it and
    // outlive it; Stop takes them down in the reverse order.
    voiceChatManager = std::make_unique<VoiceChatManager>(engine_, *voiceService_, settings);
    // Reads host when called, not now, so the client can fill host in after construction. Without
    // a text lookup the raw key is shown.
    voiceChatManager->showNotConnected = [this](const std::string& key) {
        if (host.showChatLine) host.showChatLine(host.text ? host.text(key) : key);
    };
    // Sends the manager's own request to log out through the full sequence here, which also drops
    // this object's subscriptions.
    voiceChatManager->logoutOfService = [this] { LogoutOfVoiceService(); };
}

MatchVoice::~MatchVoice() {
    Stop();
}

// Runs its steps once: a second call finds no manager and returns. The handlers capture this
// object, so they go before anything else does. Other methods use voiceChatManager unchecked, so
// none of them may be called afterwards. host.unbind can still be called from here, even during
// destruction.
void MatchVoice::Stop() {
    if (!voiceChatManager) return;
    auto& v = *voiceChatManager;
    v.OnUserLoggedInEvent.Unsubscribe(voiceLoggedIn_);
    v.OnUserLoggedOutEvent.Unsubscribe(voiceLoggedOut_);
    v.OnTextMessageLogReceivedEvent.Unsubscribe(voiceText_);
    v.OnParticipantAddedEvent.Unsubscribe(voiceParticipantAdded_);
    ForgetVoiceParticipants();
    voiceChatManager.reset();
    voiceService_.reset();
}

void MatchVoice::TransmitNight(bool night) {
    // The night channel is the match channel's name plus "_2"; JoinNightChannel and OnUserLoggedIn
    // build the same name, and the three must agree.
    TransmitInto(night ? VoiceChannelID + "_2" : VoiceChannelID);
}

bool MatchVoice::SendText(const std::string& text) {
    // Any state other than Sent counts as not sent.
    return voiceChatManager->SendTextMessage(text) == VoiceChatManager::TextMessageState::Sent;
}

voice::ChannelSessionPtr MatchVoice::ActiveVoiceChannel(const std::string& name) const {
    for (auto& c : voiceChatManager->ActiveChannels())
        if (c->Channel().name == name) return c;
    return nullptr;
}

void MatchVoice::TransmitInto(const std::string& channelName) {
    // A channel not joined (yet) is no failure worth more than doing nothing.
    if (auto c = ActiveVoiceChannel(channelName)) voiceChatManager->SetTransmittingSession(c);
}

// ---------------------------------------------------------------- sign-in

void MatchVoice::LoginToVoiceService(const std::string& ChannelID, const std::string& nickAndNum,
                                     const std::string& nickAndQueue) {
    // A night join still pending from an earlier match must not carry over. JoinNightChannel
    // therefore has to be called after this method, or its request is lost.
    Join_2 = false;
    // Stays empty while the old session is taken down, so nothing raised meanwhile is taken for
    // the match channel. The new name is set before the login, whose completion joins by it.
    VoiceChannelID.clear();
    Guarded("logout", [this] { LogoutOfVoiceService(); });
    ForgetVoiceParticipants();
    VoiceChannelID = ChannelID;
    auto& platform = engine_.platform();
    // The login goes on without waiting for the answer.
    if (!platform.HasPermission(engine::Permission::Microphone))
        platform.RequestPermission(engine::Permission::Microphone, [](bool) {});
    LoginToVoice(nickAndNum, nickAndQueue);
}

void MatchVoice::LogoutOfVoiceService() {
    auto& v = *voiceChatManager;
    // The handlers go first, so the steps below do not call back into this object. Each step has
    // its own guard: when leaving the channels throws, the logout is still tried.
    Guarded("unsubscribing", [&] {
        v.OnTextMessageLogReceivedEvent.Unsubscribe(voiceText_);
        v.OnUserLoggedInEvent.Unsubscribe(voiceLoggedIn_);
        v.OnUserLoggedOutEvent.Unsubscribe(voiceLoggedOut_);
        v.OnParticipantAddedEvent.Unsubscribe(voiceParticipantAdded_);
        // Back to the starting value, so that a later Unsubscribe in LoginToVoice or Stop does not
        // repeat a used id.
        voiceText_ = voiceLoggedIn_ = voiceLoggedOut_ = voiceParticipantAdded_ = 0;
    });
    Guarded("leaving the channels", [&] { v.DisconnectAllChannels(); });
    Guarded("logout", [&] { v.Logout(); });
}

void MatchVoice::LoginToVoice(const std::string& nickAndNum, const std::string& nickAndQueue) {
    auto& v = *voiceChatManager;
    // Dropping the old subscriptions first keeps a repeated login from handling each event twice.
    // The new ones are in place before Login, so its completion cannot be missed. Participant
    // events are left to JoinLobbyChannel.
    v.OnUserLoggedInEvent.Unsubscribe(voiceLoggedIn_);
    v.OnUserLoggedOutEvent.Unsubscribe(voiceLoggedOut_);
    v.OnTextMessageLogReceivedEvent.Unsubscribe(voiceText_);
    voiceLoggedIn_ = v.OnUserLoggedInEvent.Subscribe([this] { OnUserLoggedIn(); });
    voiceLoggedOut_ = v.OnUserLoggedOutEvent.Subscribe([this] { OnUserLoggedOut(); });
    voiceText_ = v.OnTextMessageLogReceivedEvent.Subscribe(
        [this](const std::string& sender, const voice::TextMessage& m) {
            OnTextMessageLogReceivedEvent(sender, m);
        });
    v.Login(nickAndNum, nickAndQueue);
}

void MatchVoice::OnUserLoggedIn() {
    // When the match channel is already active there is nothing to join. Only its audio may need
    // connecting, and only in a room with voice.
    if (auto match = ActiveVoiceChannel(VoiceChannelID)) {
        if (match->AudioState() != voice::ConnectionState::Disconnected || !IsVoiceChat) return;
        SendLobbyUpdate(MatchStatus::Seeking);
        match->BeginSetAudioConnected(
            true, true, [](const std::string&) { engine::Log("transmitting channel"); });
        return;
    }
    // The match channel is joined first, then the night channel if JoinNightChannel was called
    // before the login was complete.
    JoinLobbyChannel();
    if (Join_2) {
        Join_2 = false;
        voiceChatManager->JoinChannel(VoiceChannelID + "_2", voice::ChannelType::NonPositional,
                                      Cap::TextAndAudio, false);
        // Comes after both joins because TransmitInto looks only among the active channels.
        // Without host.isNight the match channel is chosen.
        TransmitNight(host.isNight && host.isNight());
    }
}

void MatchVoice::OnUserLoggedOut() {
    // Serves logouts that did not start in LogoutOfVoiceService, which drops this handler before
    // logging out.
    voiceChatManager->DisconnectAllChannels();
}

// ---------------------------------------------------------------- channels

void MatchVoice::JoinLobbyChannel() {
    auto& v = *voiceChatManager;
    // Subscribes before joining so that the first arrivals are seen, the player's own among them:
    // that one sends the Seeking status. IsVoiceChat must be set by now, as it decides whether the
    // channel carries audio.
    v.OnParticipantAddedEvent.Unsubscribe(voiceParticipantAdded_);
    voiceParticipantAdded_ = v.OnParticipantAddedEvent.Subscribe(
        [this](const std::string& username, const voice::ChannelId& channel,
               const voice::ParticipantPtr& p) { OnVoiceParticipantAdded(username, channel, p); });
    v.JoinChannel(VoiceChannelID, voice::ChannelType::NonPositional,
                  IsVoiceChat ? Cap::TextAndAudio : Cap::TextOnly, true);
}

void MatchVoice::JoinNightChannel() {
    auto& v = *voiceChatManager;
    // Before the login is complete only the wish is kept, and OnUserLoggedIn acts on it. Unlike
    // the match channel, this one asks for audio whatever IsVoiceChat says.
    if (v.LoginSession && v.LoginSession->State() == voice::LoginState::LoggedIn)
        v.JoinChannel(VoiceChannelID + "_2", voice::ChannelType::NonPositional, Cap::TextAndAudio,
                      false);
    else
        Join_2 = true;
}

void MatchVoice::SendLobbyUpdate(MatchStatus status) {
    auto& v = *voiceChatManager;
    const std::string name = StatusName(status);
    auto channel = ActiveVoiceChannel(VoiceChannelID);
    if (!channel) {
        engine::Log("Cannot send MatusStatus.{0}: not joined to {1}", name, VoiceChannelID);
        return;
    }
    // For a display name "Ann" and Seeking the text is "<Ann:Seeking>"; without a login session
    // the name is empty, giving "<:Seeking>".
    const std::string display = v.LoginSession ? v.LoginSession->Key().displayName : std::string();
    const voice::ChannelId id = channel->Channel();
    v.SendTextMessage("<" + display + ":" + name + ">", &id, "MatchStatus:" + name, "blank");
}

// ---------------------------------------------------------------- participants and text

int MatchVoice::VoiceSeat(const std::string& displayName) const {
    // Callers test for a seat of 0 or more, so a missing host step acts like an unknown name.
    return host.seatOf ? host.seatOf(displayName) : -1;
}

void MatchVoice::OnVoiceParticipantAdded(const std::string& username,
                                         const voice::ChannelId& channel,
                                         const voice::ParticipantPtr& participant) {
    engine::Log("{} is connected", username);
    // The player's own arrival in the match channel, not the night one, is the moment to announce
    // presence.
    if (channel.name == VoiceChannelID && participant->IsSelf())
        SendLobbyUpdate(MatchStatus::Seeking);
    // The list takes its share of ownership before bindSeat hands the seat a bare pointer.
    ParticipantList.push_back(participant);
    const int seat = VoiceSeat(participant->Account().displayName);
    if (seat >= 0 && host.bindSeat) host.bindSeat(seat, participant.get());
    // The handler is stored in the participant itself; holding a shared pointer there would keep
    // the participant alive for good.
    std::weak_ptr<voice::Participant> w = participant;
    auto id = participant->PropertyChanged.Subscribe([this, w](const std::string& property) {
        auto p = w.lock();
        if (!p || property != "SpeechDetected") return;
        // Looked up afresh at each change, so a player seated or moved after joining still lights
        // the right seat.
        const int seat = VoiceSeat(p->Account().displayName);
        if (seat >= 0 && host.seatSpeaking) host.seatSpeaking(seat, p->SpeechDetected());
    });
    participantWatches_.push_back({w, id});
}

void MatchVoice::ForgetVoiceParticipants() {
    // Seats point at participants this list keeps alive: unbind them first.
    if (host.unbind)
        for (auto& p : ParticipantList) host.unbind(p.get());
    // Unsubscribes while the list still holds the participants. One that is kept alive elsewhere
    // would otherwise go on calling into this object.
    for (auto& [w, id] : participantWatches_)
        if (auto p = w.lock()) p->PropertyChanged.Unsubscribe(id);
    participantWatches_.clear();
    ParticipantList.clear();
}

void MatchVoice::OnTextMessageLogReceivedEvent(const std::string& sender,
                                               const voice::TextMessage& channelTextMessage) {
    // Presence messages carry a namespace; they are not chat.
    if (!channelTextMessage.applicationStanzaNamespace.empty()) return;
    // The same message seen twice in a row is shown once.
    if (channelTextMessage.sender.name == lastMsgU && channelTextMessage.message == lastMsg) return;
    // Only the previous chat message is remembered: "hi", "hi" from one sender shows once, but
    // "hi", "yo", "hi" shows all three.
    lastMsgU = channelTextMessage.sender.name;
    lastMsg = channelTextMessage.message;
    if (host.receivedChat) host.receivedChat(sender, channelTextMessage.message);
}
