// The game manager's side of the voice chat: signing in when the game server
// seats the player, the match and night channels, presence, binding voice
// participants to seats and turning channel text into chat lines.
#include <exception>

#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/PlayerFrame.h"
#include "session/GameManager.h"
#include "voice/InProcessVoiceService.h"
#include "voice/VoiceChatManager.h"

using Cap = VoiceChatManager::ChatCapability;

namespace {

// Null both when there is no panel and when the current panel is not a GamePanel, so callers test
// the result before using it.
GamePanel* Match(const GameManager& gm) {
    return dynamic_cast<GamePanel*>(gm.gamePanel);
}

const char* StatusName(GameManager::MatchStatus s) {
    switch (s) {
        case GameManager::MatchStatus::Open:
            return "Open";
        case GameManager::MatchStatus::Closed:
            return "Closed";
        case GameManager::MatchStatus::Seeking:
            return "Seeking";
    }
    // Reached by a value that no case names, which then reads as "Open".
    return "Open";
}

// Voice steps never stop the lobby or the match: a failure is logged and the
// caller goes on with its next step.
template <typename F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log("voice: {} failed: {}", what, e.what());
    }
}

}  // namespace

// Builds from the bottom up: server, then service, then manager, because the manager is
// constructed from the dereferenced service. It has to run before any hook from ConnectVoice is
// called, since those use voiceChatManager without a test.
void GameManager::StartVoice() {
    std::shared_ptr<voice::InProcessVoiceServer> server = options_.voiceServer;
    // Until a networked service exists, a client without a shared server
    // talks to one of its own (voice then reaches only this client).
    if (!server)
        server = std::make_shared<voice::InProcessVoiceServer>(options_.voice.tokenKey,
                                                               options_.voice.serverAddress);
    voiceService_ = std::make_unique<voice::InProcessVoiceService>(server, engine_);
    voiceChatManager = std::make_unique<VoiceChatManager>(engine_, *voiceService_, options_.voice);
    voiceChatManager->showNotConnected = [this](const std::string& key) {
        if (GamePanel* g = Match(*this)) g->AddChatPanel(GetText(key));
    };
    voiceChatManager->logoutOfService = [this] { LogoutOfVoiceService(); };
}

// Undoes StartVoice in reverse. Handlers and participant watches go first, while the objects that
// raise them still exist, and the manager is released before the service it was built on.
void GameManager::StopVoice() {
    // Nothing was started, or it was already stopped; this makes a second call harmless.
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

// Fills the panel's voice hooks. Each one captures this object and looks up the manager and
// channel name when it is called, so a later change of VoiceChannelID is picked up without
// connecting again.
void GameManager::ConnectVoice(GamePanel& game) {
    game.voice.loginToVoiceService = [this](const std::string& channel,
                                            const std::string& nickAndNum,
                                            const std::string& nickAndQueue) {
        LoginToVoiceService(channel, nickAndNum, nickAndQueue);
    };
    game.voice.logoutAndRestart = [this] { voiceChatManager->LogoutAndRestart(); };
    game.voice.setVoiceChat = [this](bool on) { IsVoiceChat = on; };
    game.voice.joinNightChannel = [this] { JoinNightChannel(); };
    game.voice.muteInput = [this](bool mute) { voiceChatManager->MuteInputDevices(mute); };
    game.voice.transmitNight = [this](bool night) {
        // The night channel is named after the match channel with "_2" added: with VoiceChannelID
        // "m7", night talk goes to "m7_2" and day talk to "m7".
        TransmitInto(night ? VoiceChannelID + "_2" : VoiceChannelID);
    };
    game.voice.sendText = [this](const std::string& text) {
        return voiceChatManager->SendTextMessage(text) == VoiceChatManager::TextMessageState::Sent;
    };
}

// Looks only through the channels the manager reports as active, so null also means that a join
// has not got that far yet.
voice::ChannelSessionPtr GameManager::ActiveVoiceChannel(const std::string& name) const {
    for (auto& c : voiceChatManager->ActiveChannels())
        if (c->Channel().name == name) return c;
    return nullptr;
}

void GameManager::TransmitInto(const std::string& channelName) {
    // A channel not joined (yet) is no failure worth more than doing nothing.
    if (auto c = ActiveVoiceChannel(channelName)) voiceChatManager->SetTransmittingSession(c);
}

// ---------------------------------------------------------------- sign-in

void GameManager::LoginToVoiceService(const std::string& ChannelID, const std::string& nickAndNum,
                                      const std::string& nickAndQueue) {
    // A night join still waiting from an earlier match must not carry over into this login. The
    // channel name stays empty during the logout and is set only once the old participants are
    // forgotten.
    Join_2 = false;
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

// Three separately guarded steps, so a failure in one still lets the next run. Unsubscribing comes
// first, which keeps the events of this very logout from reaching the handlers here.
void GameManager::LogoutOfVoiceService() {
    auto& v = *voiceChatManager;
    Guarded("unsubscribing", [&] {
        v.OnTextMessageLogReceivedEvent.Unsubscribe(voiceText_);
        v.OnUserLoggedInEvent.Unsubscribe(voiceLoggedIn_);
        v.OnUserLoggedOutEvent.Unsubscribe(voiceLoggedOut_);
        v.OnParticipantAddedEvent.Unsubscribe(voiceParticipantAdded_);
        // Forgets the old ids, because LoginToVoice, JoinLobbyChannel and StopVoice all
        // unsubscribe again with these fields.
        voiceText_ = voiceLoggedIn_ = voiceLoggedOut_ = voiceParticipantAdded_ = 0;
    });
    Guarded("leaving the channels", [&] { v.DisconnectAllChannels(); });
    Guarded("logout", [&] { v.Logout(); });
}

// Dropping each handler before subscribing keeps one of each kind, even when no logout came
// before. They must be in place before Login, whose result arrives through them. The participant
// handler follows in JoinLobbyChannel.
void GameManager::LoginToVoice(const std::string& nickAndNum, const std::string& nickAndQueue) {
    auto& v = *voiceChatManager;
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

// Takes one of two paths. If the match channel is already active, only its missing audio is added;
// otherwise the match channel is joined, followed by the night channel if one was asked for before
// the login was ready.
void GameManager::OnUserLoggedIn() {
    if (auto match = ActiveVoiceChannel(VoiceChannelID)) {
        // Audio that is up or on its way needs nothing more, and with voice chat switched off the
        // channel stays text only.
        if (match->AudioState() != voice::ConnectionState::Disconnected || !IsVoiceChat) return;
        SendLobbyUpdate(MatchStatus::Seeking);
        match->BeginSetAudioConnected(
            true, true, [](const std::string&) { engine::Log("transmitting channel"); });
        return;
    }
    JoinLobbyChannel();
    if (Join_2) {
        // The request is used up here, so another login event does not join the night channel
        // again.
        Join_2 = false;
        voiceChatManager->JoinChannel(VoiceChannelID + "_2", voice::ChannelType::NonPositional,
                                      Cap::TextAndAudio, false);
        // Without a match panel the player counts as being in the day phase, which picks the match
        // channel.
        const GamePanel* g = Match(*this);
        TransmitInto(g != nullptr && g->isNight ? VoiceChannelID + "_2" : VoiceChannelID);
    }
}

void GameManager::OnUserLoggedOut() {
    voiceChatManager->DisconnectAllChannels();
}

// ---------------------------------------------------------------- channels

void GameManager::JoinLobbyChannel() {
    auto& v = *voiceChatManager;
    // Subscribed before JoinChannel so that the first participants, the local player among them,
    // are not missed. The old handler goes first, or a second join would add everyone twice.
    v.OnParticipantAddedEvent.Unsubscribe(voiceParticipantAdded_);
    voiceParticipantAdded_ = v.OnParticipantAddedEvent.Subscribe(
        [this](const std::string& username, const voice::ChannelId& channel,
               const voice::ParticipantPtr& p) { OnVoiceParticipantAdded(username, channel, p); });
    // IsVoiceChat is read at this moment; a channel joined as text only gets its audio later
    // through OnUserLoggedIn.
    v.JoinChannel(VoiceChannelID, voice::ChannelType::NonPositional,
                  IsVoiceChat ? Cap::TextAndAudio : Cap::TextOnly, true);
}

void GameManager::JoinNightChannel() {
    auto& v = *voiceChatManager;
    // Before the login is complete the wish is only noted in Join_2, and OnUserLoggedIn carries it
    // out.
    if (v.LoginSession && v.LoginSession->State() == voice::LoginState::LoggedIn)
        v.JoinChannel(VoiceChannelID + "_2", voice::ChannelType::NonPositional, Cap::TextAndAudio,
                      false);
    else
        Join_2 = true;
}

// Tells the match channel the player's status as a text message. For display name "Ann" and
// Seeking the text is "<Ann:Seeking>", accompanied by "MatchStatus:Seeking" and "blank". Without a
// joined match channel it logs and sends nothing.
void GameManager::SendLobbyUpdate(MatchStatus status) {
    auto& v = *voiceChatManager;
    const std::string name = StatusName(status);
    auto channel = ActiveVoiceChannel(VoiceChannelID);
    if (!channel) {
        engine::Log("Cannot send MatusStatus.{0}: not joined to {1}", name, VoiceChannelID);
        return;
    }
    const std::string display = v.LoginSession ? v.LoginSession->Key().displayName : std::string();
    const voice::ChannelId id = channel->Channel();
    v.SendTextMessage("<" + display + ":" + name + ">", &id, "MatchStatus:" + name, "blank");
}

// ---------------------------------------------------------------- participants and text

int GameManager::VoiceSeat(const std::string& displayName) const {
    // Gives -1 when no match is shown, so callers need a single test for a usable seat index.
    const GamePanel* g = Match(*this);
    return g == nullptr ? -1 : g->SeatOfDisplayName(displayName);
}

// Keeps the participant, ties it to the seat with the same display name and watches its speech. A
// participant without a seat is still kept and watched.
void GameManager::OnVoiceParticipantAdded(const std::string& username,
                                          const voice::ChannelId& channel,
                                          const voice::ParticipantPtr& participant) {
    engine::Log("{} is connected", username);
    // The local player's own arrival shows that the match channel is joined, so the status goes
    // out now. Arriving in the night channel announces nothing.
    if (channel.name == VoiceChannelID && participant->IsSelf())
        SendLobbyUpdate(MatchStatus::Seeking);
    ParticipantList.push_back(participant);
    if (GamePanel* g = Match(*this)) {
        const int seat = VoiceSeat(participant->Account().displayName);
        // The seat holds a bare pointer. ParticipantList, filled just above, is what keeps the
        // object alive until ForgetVoiceParticipants clears the seat.
        if (seat >= 0) g->players[static_cast<size_t>(seat)]->participant = participant.get();
    }
    // The handler is stored inside the participant itself, so capturing a shared pointer would
    // make it own itself and never be freed.
    std::weak_ptr<voice::Participant> w = participant;
    auto id = participant->PropertyChanged.Subscribe([this, w](const std::string& property) {
        auto p = w.lock();
        if (!p || property != "SpeechDetected") return;
        // Panel and seat are looked up on every change, because either may differ from when the
        // participant was added.
        GamePanel* g = Match(*this);
        const int seat = VoiceSeat(p->Account().displayName);
        if (g != nullptr && seat >= 0)
            g->players[static_cast<size_t>(seat)]->Speaking(p->SpeechDetected());
    });
    participantWatches_.push_back({w, id});
}

void GameManager::ForgetVoiceParticipants() {
    // Seats point at participants this list keeps alive: unbind them first.
    if (GamePanel* g = Match(*this)) {
        for (PlayerFrame* seat : g->players) {
            if (seat == nullptr) continue;
            for (auto& p : ParticipantList)
                if (seat->participant == p.get()) seat->participant = nullptr;
        }
    }
    // A participant that no longer exists took its handler list with it, so only the living ones
    // need unsubscribing.
    for (auto& [w, id] : participantWatches_)
        if (auto p = w.lock()) p->PropertyChanged.Unsubscribe(id);
    participantWatches_.clear();
    ParticipantList.clear();
}

void GameManager::OnTextMessageLogReceivedEvent(const std::string& sender,
                                                const voice::TextMessage& channelTextMessage) {
    // Presence messages carry a namespace; they are not chat.
    if (!channelTextMessage.applicationStanzaNamespace.empty()) return;
    // The same message seen twice in a row is shown once.
    if (channelTextMessage.sender.name == lastMsgU && channelTextMessage.message == lastMsg) return;
    // Only the directly preceding message is remembered: "hi", "hi" from one sender shows once,
    // while "hi", "ok", "hi" shows all three.
    lastMsgU = channelTextMessage.sender.name;
    lastMsg = channelTextMessage.message;
    if (GamePanel* g = Match(*this)) g->AddReceivedChat(sender, channelTextMessage.message);
}
