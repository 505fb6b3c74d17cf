/*
 * Plays both sides of a voice service within one process: clients with their login and channel
 * sessions, and a server that checks tokens, tracks members, relays text and decides who is heard.
 * No sound is carried; speech is a flag and an energy value set through Speak. A client owns its
 * login sessions and these own their channels, while the server and the channels point back
 * weakly. Most requests set an in-between state at once and finish in a callback scheduled on the
 * engine's routines, which checks the state again. A client must be initialised and logged in
 * before a channel can connect.
 */
#include "voice/InProcessVoiceService.h"

#include <algorithm>

#include "engine/Engine.h"
#include "voice/AccessToken.h"

namespace voice {

class InProcClient;

// What a client object and its sessions share: where their notifications go.
// `alive` is dropped when the client goes away, which cancels everything it
// still had scheduled.
struct InProcContext {
    engine::Engine& engine;
    std::shared_ptr<InProcessVoiceServer> server;
    // Only its lifetime matters, not its value: scheduled callbacks hold a weak pointer to it.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    // Set by the client's constructor and cleared by its destructor. Sessions that a caller still
    // holds share this context and may outlive the client, so they test for null.
    InProcClient* client = nullptr;

    // Every delayed step passes through here. Once `alive` is gone the function is dropped
    // silently, so a completion handed to it is then not called.
    void Deliver(double delay, std::function<void()> fn) {
        if (!alive) return;
        engine.routines().After(delay, std::move(fn), nullptr, std::weak_ptr<void>(alive));
    }
    // Whole seconds, rounded down, to match the expiry in the token claims: 1999 ms gives 1.
    int64_t NowSec() const { return engine.clock().WallUtcMs() / 1000; }
};

// One account as seen from one channel session. Two sessions in the same channel each hold their
// own object for the same account, so local mute and handlers are not shared between them.
class InProcParticipant : public Participant,
                          public std::enable_shared_from_this<InProcParticipant> {
  public:
    InProcParticipant(std::shared_ptr<InProcContext> ctx, AccountId account, bool self)
        : ctx_(std::move(ctx)), account_(std::move(account)), self_(self) {}
    const AccountId& Account() const override { return account_; }
    bool IsSelf() const override { return self_; }
    bool SpeechDetected() const override { return speech; }
    double AudioEnergy() const override { return energy; }
    bool LocalMute() const override { return localMute_; }
    // The flag changes at once but the event comes with a later delivery, so handlers never run
    // inside the caller's own call. Setting the same value raises nothing.
    void SetLocalMute(bool mute) override {
        if (mute == localMute_) return;
        localMute_ = mute;
        std::weak_ptr<InProcParticipant> w = weak_from_this();
        ctx_->Deliver(0, [w] {
            if (auto p = w.lock()) p->PropertyChanged.Raise("LocalMute");
        });
    }

    // Written by InProcChannelSession::SyncSpeech, which raises the matching events whenever one
    // of the two changes.
    bool speech = false;
    double energy = 0;

  private:
    std::shared_ptr<InProcContext> ctx_;
    AccountId account_;
    bool self_;
    bool localMute_ = false;
};

// One client's place in one channel. Channel, audio and text each have their own state; audio and
// text can be connected separately, but both end when the channel does.
class InProcChannelSession : public ChannelSession,
                             public std::enable_shared_from_this<InProcChannelSession> {
  public:
    // Members are initialised in the order they are declared, so uri_ must stay declared after
    // id_, from which it is computed.
    InProcChannelSession(std::shared_ptr<InProcContext> ctx,
                         std::weak_ptr<InProcLoginSession> login, ChannelId id)
        : ctx_(std::move(ctx)), login_(std::move(login)), id_(std::move(id)), uri_(id_.Uri()) {}

    const ChannelId& Channel() const override { return id_; }
    const std::string& uri() const { return uri_; }
    ConnectionState ChannelState() const override { return channel_; }
    ConnectionState AudioState() const override { return audio_; }
    ConnectionState TextState() const override { return text_; }
    bool IsTransmitting() const override;
    std::vector<ParticipantPtr> Participants() const override {
        return {participants_.begin(), participants_.end()};
    }
    std::vector<TextMessage> MessageLog() const override { return log_; }

    void BeginConnect(bool connectAudio, bool connectText, bool switchTransmission,
                      const std::string& token, Completion done) override;
    void Disconnect() override;
    void BeginSetAudioConnected(bool connect, bool switchTransmission, Completion done) override;
    void BeginSendText(const std::string& message, const std::string& ns, const std::string& body,
                       Completion done) override;

    // Leaves at once: participants go, then audio, text and the channel turn
    // disconnected, each change raised as it happens.
    void DropNow();
    void AddParticipantNow(const AccountId& account, bool self);
    void RemoveParticipantNow(const std::string& accountUri);
    void SyncSpeech();
    // Text that arrives before the text side is up, or after it went down, is not logged. The log
    // is extended before the event, so a handler that reads MessageLog finds the new message
    // there.
    void ReceiveText(const TextMessage& m) {
        if (text_ != ConnectionState::Connected) return;
        log_.push_back(m);
        MessageLogAdded.Raise(m);
    }
    // Compares with the value last reported and raises the event only on a real change, so callers
    // may call it after anything that could affect transmission.
    void NotifyTransmissionIfChanged() {
        bool now = IsTransmitting();
        if (now == lastTransmitting_) return;
        lastTransmitting_ = now;
        Later("IsTransmitting");
    }
    std::shared_ptr<InProcContext> context() const { return ctx_; }
    AccountId Owner() const;
    // Used before a teardown: the DropNow that follows still changes the states and raises its
    // events, but nobody on this side is listening any more.
    void ClearWatchers() {
        PropertyChanged.Clear();
        ParticipantAdded.Clear();
        ParticipantBeforeRemoved.Clear();
        ParticipantValueUpdated.Clear();
        MessageLogAdded.Clear();
        for (auto& p : participants_) p->PropertyChanged.Clear();
    }

  private:
    // Raises the event with a later delivery instead of inside the caller. A handler therefore
    // sees the state of that later moment, which may have moved on.
    void Later(const std::string& property) {
        std::weak_ptr<InProcChannelSession> w = weak_from_this();
        ctx_->Deliver(0, [w, property] {
            if (auto s = w.lock()) s->PropertyChanged.Raise(property);
        });
    }
    // Reports a result that is already known, still by delivery, so callers can count on the
    // completion not running before their call returns. An empty error means success.
    void Finish(Completion done, const std::string& error) {
        if (!done) return;
        ctx_->Deliver(0, [done = std::move(done), error] { done(error); });
    }

    std::shared_ptr<InProcContext> ctx_;
    // Weak because the login session owns its channels; a shared pointer back would keep both
    // alive for good.
    std::weak_ptr<InProcLoginSession> login_;
    ChannelId id_;
    std::string uri_;
    ConnectionState channel_ = ConnectionState::Disconnected;
    ConnectionState audio_ = ConnectionState::Disconnected;
    ConnectionState text_ = ConnectionState::Disconnected;
    std::vector<std::shared_ptr<InProcParticipant>> participants_;
    std::vector<TextMessage> log_;
    uint64_t attempt_ = 0;  // a newer connect or disconnect makes older completions stale
    // Set while DropNow raises its events, so a handler that disconnects or deletes this channel
    // does not start a second drop.
    bool dropping_ = false;
    bool lastTransmitting_ = false;
};

// One account's login and the owner of its channel sessions. It must be held by a shared pointer,
// since it hands out weak pointers to itself.
class InProcLoginSession : public LoginSession,
                           public std::enable_shared_from_this<InProcLoginSession> {
  public:
    InProcLoginSession(std::shared_ptr<InProcContext> ctx, AccountId key)
        : ctx_(std::move(ctx)), key_(std::move(key)) {}

    const AccountId& Key() const override { return key_; }
    LoginState State() const override { return state_; }
    void BeginLogin(const std::string& serverUri, const std::string& token, SubscriptionMode mode,
                    Completion done) override;
    void Logout() override;
    std::vector<ChannelSessionPtr> ChannelSessions() const override {
        return {channels_.begin(), channels_.end()};
    }
    // The same channel URI gives the same session each time, so its handlers and message log
    // survive a reconnect. A new session starts out disconnected.
    ChannelSessionPtr GetChannelSession(const ChannelId& channel) override {
        std::string uri = channel.Uri();
        for (auto& c : channels_)
            if (c->uri() == uri) return c;
        channels_.push_back(
            std::make_shared<InProcChannelSession>(ctx_, weak_from_this(), channel));
        return channels_.back();
    }
    void DeleteChannelSession(const ChannelId& channel) override {
        std::string uri = channel.Uri();
        auto it = std::find_if(channels_.begin(), channels_.end(),
                               [&](auto& c) { return c->uri() == uri; });
        if (it == channels_.end()) return;
        // Taken off the list before the drop, so handlers running during it no longer find the
        // channel here; this pointer keeps the session alive meanwhile.
        auto keep = *it;
        channels_.erase(it);
        keep->DropNow();
    }
    // A login transmits into one channel at a time. Switching from A to B makes A report a change
    // to false and B one to true. The channel may be named before it is connected, as
    // IsTransmitting also asks for a connection.
    void SetTransmissionToChannel(const ChannelId& channel) override {
        transmitting_ = channel.Uri();
        for (auto& c : channels_) c->NotifyTransmissionIfChanged();
        ctx_->server->RefreshSpeech();
    }

    const std::string& transmitting() const { return transmitting_; }
    std::shared_ptr<InProcChannelSession> Find(const std::string& channelUri) const {
        for (auto& c : channels_)
            if (c->uri() == channelUri) return c;
        return nullptr;
    }
    bool InputMuted() const;
    // The client object goes away or is reset: leave everything without
    // telling this side (the other members still hear of it).
    void TearDown() {
        PropertyChanged.Clear();
        for (auto& c : channels_) {
            c->ClearWatchers();
            c->DropNow();
        }
        channels_.clear();
        if (state_ != LoginState::LoggedOut) ctx_->server->SetOnline(shared_from_this(), false);
        // A login still waiting for its delay finds this state and ends with "login cancelled",
        // provided the session and its context are still there.
        state_ = LoginState::LoggedOut;
    }

  private:
    void Later(const std::string& property) {
        std::weak_ptr<InProcLoginSession> w = weak_from_this();
        ctx_->Deliver(0, [w, property] {
            if (auto s = w.lock()) s->PropertyChanged.Raise(property);
        });
    }

    std::shared_ptr<InProcContext> ctx_;
    AccountId key_;
    LoginState state_ = LoginState::LoggedOut;
    std::vector<std::shared_ptr<InProcChannelSession>> channels_;
    std::string transmitting_;
};

// Hands out login sessions and holds what applies to all of them: input mute, output volume and
// whether the client is initialised.
class InProcClient : public VoiceClient {
  public:
    InProcClient(std::shared_ptr<InProcessVoiceServer> server, engine::Engine& engine)
        : ctx_(std::make_shared<InProcContext>(InProcContext{engine, std::move(server)})) {
        ctx_->client = this;
    }
    ~InProcClient() override {
        // The sessions leave the server while the context is still whole. Then the back pointer is
        // cleared for sessions held elsewhere, and last the pending callbacks are cancelled.
        TearDown();
        ctx_->client = nullptr;
        ctx_->alive.reset();
    }

    void Initialize(const ClientConfig&) override {
        // Uninitialize dropped the old marker, and without a new one Deliver would discard
        // everything after a restart.
        if (!ctx_->alive) ctx_->alive = std::make_shared<int>(0);
        initialized_ = true;
    }
    void Uninitialize() override {
        TearDown();
        initialized_ = false;
        // Whatever the old sessions still had scheduled is dropped.
        ctx_->alive.reset();
    }
    bool IsInitialized() const override { return initialized_; }
    // Unlike Uninitialize, this leaves the client initialised and its scheduled callbacks in
    // place, so a new login can follow directly.
    void Cleanup() override { TearDown(); }

    void SetOutputVolumeAdjustment(int adjustment) override {
        // Values beyond the range are pulled to its ends: 80 is stored as 50.
        volume_ = std::clamp(adjustment, -50, 50);
    }
    int OutputVolumeAdjustment() const override { return volume_; }
    void SetInputMuted(bool muted) override {
        if (muted == inputMuted_) return;
        inputMuted_ = muted;
        ctx_->server->RefreshSpeech();
    }
    bool InputMuted() const override { return inputMuted_; }
    std::vector<AudioDevice> AudioInputDevices() const override {
        return {{"default", "Default microphone"}};
    }
    std::vector<AudioDevice> AudioOutputDevices() const override {
        return {{"default", "Default speakers"}};
    }

    // Finds the session by account URI. A session that is not logged out is returned even if the
    // display name differs, so a running login keeps its old name; a new name takes effect on the
    // first request after logout.
    LoginSessionPtr GetLoginSession(const AccountId& account) override {
        std::string uri = account.Uri();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            if ((*it)->Key().Uri() != uri) continue;
            // A logged-out session under another display name is stale.
            if ((*it)->Key().displayName == account.displayName ||
                (*it)->State() != LoginState::LoggedOut)
                return *it;
            // Erasing invalidates the iterator, so the loop has to end here; the replacement is
            // added below.
            sessions_.erase(it);
            break;
        }
        sessions_.push_back(std::make_shared<InProcLoginSession>(ctx_, account));
        return sessions_.back();
    }

  private:
    void TearDown() {
        // The list is moved out first, so anything that reaches this client during the teardown
        // finds it empty instead of changing the list being walked.
        auto sessions = std::move(sessions_);
        sessions_.clear();
        for (auto& s : sessions) s->TearDown();
    }

    std::shared_ptr<InProcContext> ctx_;
    std::vector<std::shared_ptr<InProcLoginSession>> sessions_;
    bool initialized_ = false;
    bool inputMuted_ = false;
    int volume_ = 0;
};

// ---- login session

void InProcLoginSession::BeginLogin(const std::string& serverUri, const std::string& token,
                                    SubscriptionMode, Completion done) {
    auto finish = [this, done](const std::string& error) {
        if (done) ctx_->Deliver(0, [done, error] { done(error); });
    };
    // These two refusals leave the state untouched. Only a session that is fully logged out can
    // start a login.
    if (!ctx_->client || !ctx_->client->IsInitialized())
        return finish("voice client is not initialised");
    if (state_ != LoginState::LoggedOut) return finish("already logged in");
    state_ = LoginState::LoggingIn;
    Later("State");
    // The waiting callback must not keep the session alive. If it is gone by then, the callback
    // ends without calling the completion.
    std::weak_ptr<InProcLoginSession> w = weak_from_this();
    ctx_->Deliver(ctx_->server->loginDelay, [w, serverUri, token, done] {
        auto s = w.lock();
        if (!s) return;
        auto& server = *s->ctx_->server;
        std::string error;
        // A logout or teardown during the delay has moved the state on, and that decides before
        // the address or token is looked at.
        if (s->state_ != LoginState::LoggingIn)
            error = "login cancelled";
        else if (serverUri != server.uri())
            error = "no voice server at this address";
        else if (!server.failLogin.empty())
            error = server.failLogin;
        else
            error = server.CheckToken(token, "login", s->key_.Uri(), "", s->key_.issuer,
                                      s->ctx_->NowSec());
        if (error.empty()) {
            // State and online list are both updated before the event, so a handler may start
            // connecting channels straight away. The completion runs after the handlers.
            s->state_ = LoginState::LoggedIn;
            server.SetOnline(s, true);
            ++server.loginsAccepted;
            s->PropertyChanged.Raise("State");
        } else if (s->state_ == LoginState::LoggingIn) {
            // Back to the starting state, so the login can be tried again. A cancelled login does
            // not come through here, as its state now belongs to the logout.
            s->state_ = LoginState::LoggedOut;
            s->PropertyChanged.Raise("State");
        }
        if (done) done(error);
    });
}

// Also ends a login that is still in progress. The channels are dropped in the delivered step, so
// until then the state reads LoggingOut.
void InProcLoginSession::Logout() {
    if (state_ == LoginState::LoggedOut || state_ == LoginState::LoggingOut) return;
    state_ = LoginState::LoggingOut;
    Later("State");
    std::weak_ptr<InProcLoginSession> w = weak_from_this();
    ctx_->Deliver(0, [w] {
        auto s = w.lock();
        // A teardown may have finished the logout in the meantime; then there is nothing left to
        // do or to report.
        if (!s || s->state_ != LoginState::LoggingOut) return;
        // Works on a copy, because dropping a channel raises events whose handlers may create or
        // delete channel sessions.
        auto channels = s->channels_;
        for (auto& c : channels) c->DropNow();
        s->ctx_->server->SetOnline(s, false);
        s->state_ = LoginState::LoggedOut;
        s->PropertyChanged.Raise("State");
    });
}

// Without its client a session counts as muted, so Heard reports nothing for it.
bool InProcLoginSession::InputMuted() const {
    return !ctx_->client || ctx_->client->InputMuted();
}

// ---- channel session

bool InProcChannelSession::IsTransmitting() const {
    // Being the chosen channel is not enough: the channel must also be connected and its login
    // still exist.
    auto login = login_.lock();
    return login && channel_ == ConnectionState::Connected && login->transmitting() == uri_;
}

AccountId InProcChannelSession::Owner() const {
    auto login = login_.lock();
    return login ? login->Key() : AccountId{};
}

// Refuses at once if the login, the channel state or the arguments do not fit. Otherwise it marks
// the requested parts as connecting and completes them after connectDelay. An accepted connect
// raises its events in the order channel, audio, text, participants.
void InProcChannelSession::BeginConnect(bool connectAudio, bool connectText,
                                        bool switchTransmission, const std::string& token,
                                        Completion done) {
    auto login = login_.lock();
    if (!login || login->State() != LoginState::LoggedIn)
        return Finish(std::move(done), "not logged in");
    if (channel_ != ConnectionState::Disconnected)
        return Finish(std::move(done), "already connected");
    if (!connectAudio && !connectText) return Finish(std::move(done), "nothing to connect");
    channel_ = ConnectionState::Connecting;
    Later("ChannelState");
    if (connectAudio) {
        audio_ = ConnectionState::Connecting;
        Later("AudioState");
    }
    if (connectText) {
        text_ = ConnectionState::Connecting;
        Later("TextState");
    }
    // The state alone cannot expose a stale callback. Connect as attempt 1, disconnect, and
    // connect again as attempt 4: the first callback finds the channel connecting once more, but
    // its 1 does not match 4.
    uint64_t attempt = ++attempt_;
    std::weak_ptr<InProcChannelSession> w = weak_from_this();
    ctx_->Deliver(ctx_->server->connectDelay, [w, attempt, connectAudio, connectText,
                                               switchTransmission, token, done] {
        auto s = w.lock();
        if (!s) return;
        auto& server = *s->ctx_->server;
        auto login = s->login_.lock();
        std::string error;
        if (s->attempt_ != attempt || s->channel_ != ConnectionState::Connecting)
            error = "connect cancelled";
        else if (!login || login->State() != LoginState::LoggedIn)
            error = "not logged in";
        else if (!server.failConnect.empty())
            error = server.failConnect;
        else
            error = server.CheckToken(token, "join", login->Key().Uri(), s->uri_, s->id_.issuer,
                                      s->ctx_->NowSec());
        if (!error.empty()) {
            // Only the attempt that owns the current states may reset them; a cancelled one just
            // reports its error.
            if (s->attempt_ == attempt && s->channel_ == ConnectionState::Connecting) {
                // The channel comes last, so a handler of ChannelState finds audio and text
                // already disconnected.
                for (auto [state, name] :
                     {std::pair{&s->audio_, "AudioState"}, std::pair{&s->text_, "TextState"},
                      std::pair{&s->channel_, "ChannelState"}}) {
                    if (*state == ConnectionState::Disconnected) continue;
                    *state = ConnectionState::Disconnected;
                    s->PropertyChanged.Raise(name);
                }
            }
            if (done) done(error);
            return;
        }
        s->channel_ = ConnectionState::Connected;
        s->PropertyChanged.Raise("ChannelState");
        if (connectAudio) {
            s->audio_ = ConnectionState::Connected;
            s->PropertyChanged.Raise("AudioState");
        }
        // Must follow the change to Connected, since IsTransmitting is false before it and the
        // switch would go unnoticed.
        if (switchTransmission) login->SetTransmissionToChannel(s->id_);
        // Covers a channel that was chosen for transmission before it connected. After a switch
        // just above it finds nothing new to report.
        s->NotifyTransmissionIfChanged();
        // Text is up before the participants are announced, so whoever greets
        // a newcomer can already write.
        if (connectText) {
            // May run at once or after textConnectDelay, so it checks the attempt and state again.
            // With a delay above zero the participants are announced first and text follows.
            auto textUp = [w, attempt] {
                auto t = w.lock();
                if (!t || t->attempt_ != attempt || t->text_ != ConnectionState::Connecting) return;
                t->text_ = ConnectionState::Connected;
                t->PropertyChanged.Raise("TextState");
            };
            if (server.textConnectDelay > 0)
                s->ctx_->Deliver(server.textConnectDelay, textUp);
            else
                textUp();
        }
        // Raises ParticipantAdded for the local player and for the members already present, all
        // before the completion is called.
        server.Join(s);
        if (done) done("");
    });
}

// Works for a connecting channel too: the new attempt number makes the waiting connect end as
// cancelled. The actual leaving happens in DropNow with the next delivery.
void InProcChannelSession::Disconnect() {
    if (channel_ == ConnectionState::Disconnected || channel_ == ConnectionState::Disconnecting)
        return;
    channel_ = ConnectionState::Disconnecting;
    Later("ChannelState");
    uint64_t attempt = ++attempt_;
    std::weak_ptr<InProcChannelSession> w = weak_from_this();
    ctx_->Deliver(0, [w, attempt] {
        auto s = w.lock();
        // Something newer, such as a drop through DeleteChannelSession, may already have ended
        // this connection; a changed number shows it.
        if (s && s->attempt_ == attempt) s->DropNow();
    });
}

void InProcChannelSession::DropNow() {
    if (dropping_ || channel_ == ConnectionState::Disconnected) return;
    dropping_ = true;
    // A handler of the events below may release the last outside reference, and the object must
    // last until this method returns.
    auto keep = shared_from_this();
    ++attempt_;
    // Leaving the member list first stops the server from delivering further text or speech
    // updates for this session.
    ctx_->server->Leave(this);
    // The others first, the local player last: its removal tells the owner
    // that the channel is gone.
    auto leaving = participants_;
    // Reorders a copy, since each removal changes participants_. The members [self, B, C] leave in
    // the order B, C, self.
    std::stable_partition(leaving.begin(), leaving.end(), [](auto& p) { return !p->IsSelf(); });
    for (auto& p : leaving) RemoveParticipantNow(p->Account().Uri());
    for (auto [state, name] : {std::pair{&audio_, "AudioState"}, std::pair{&text_, "TextState"},
                               std::pair{&channel_, "ChannelState"}}) {
        if (*state == ConnectionState::Disconnected) continue;
        *state = ConnectionState::Disconnected;
        PropertyChanged.Raise(name);
    }
    // No transmission event is raised for the drop. The flag goes back to false so that the next
    // connect reports its change correctly.
    lastTransmitting_ = false;
    dropping_ = false;
    ctx_->server->RefreshSpeech();
}

// Adding a known account does nothing. This matters because Join adds members directly and also
// schedules announcements, so one account can come by both ways.
void InProcChannelSession::AddParticipantNow(const AccountId& account, bool self) {
    std::string uri = account.Uri();
    for (auto& p : participants_)
        if (p->Account().Uri() == uri) return;
    auto p = std::make_shared<InProcParticipant>(ctx_, account, self);
    participants_.push_back(p);
    ParticipantAdded.Raise(p);
}

// The event is raised while the participant is still listed, so handlers can read it and the full
// list. Unknown accounts are ignored.
void InProcChannelSession::RemoveParticipantNow(const std::string& accountUri) {
    auto it = std::find_if(participants_.begin(), participants_.end(),
                           [&](auto& p) { return p->Account().Uri() == accountUri; });
    if (it == participants_.end()) return;
    ParticipantPtr p = *it;
    ParticipantBeforeRemoved.Raise(p);
    // Searched again because a handler may have changed the list, which would leave the earlier
    // iterator invalid.
    it = std::find(participants_.begin(), participants_.end(), p);
    if (it != participants_.end()) participants_.erase(it);
}

// Brings each participant's speech in line with the server and raises events only for differences.
// When someone starts speaking at energy 0.4, both SpeechDetected and AudioEnergy are raised; a
// second call with nothing changed raises none. Handlers may alter the list, so a copy is walked.
void InProcChannelSession::SyncSpeech() {
    auto list = participants_;
    for (auto& p : list) {
        double energy = 0;
        // The listener's own audio must be connected as well; without it everyone appears silent.
        bool heard = audio_ == ConnectionState::Connected &&
                     ctx_->server->Heard(p->Account().Uri(), uri_, &energy);
        if (!heard) energy = 0;
        if (heard != p->speech) {
            p->speech = heard;
            p->PropertyChanged.Raise("SpeechDetected");
            ParticipantValueUpdated.Raise(p, "SpeechDetected");
        }
        if (energy != p->energy) {
            p->energy = energy;
            p->PropertyChanged.Raise("AudioEnergy");
            ParticipantValueUpdated.Raise(p, "AudioEnergy");
        }
    }
}

// Turns audio on or off while the channel stays up. It uses the current attempt number without
// raising it, so any disconnect in between makes the pending step stale.
void InProcChannelSession::BeginSetAudioConnected(bool connect, bool switchTransmission,
                                                  Completion done) {
    if (channel_ != ConnectionState::Connected) return Finish(std::move(done), "not connected");
    auto login = login_.lock();
    std::weak_ptr<InProcChannelSession> w = weak_from_this();
    uint64_t attempt = attempt_;
    if (connect) {
        // Audio that is connected or still connecting counts as done; only the transmission choice
        // may still change.
        if (audio_ != ConnectionState::Disconnected) {
            if (switchTransmission && login) login->SetTransmissionToChannel(id_);
            return Finish(std::move(done), "");
        }
        audio_ = ConnectionState::Connecting;
        Later("AudioState");
        ctx_->Deliver(ctx_->server->connectDelay, [w, attempt, switchTransmission, done] {
            auto s = w.lock();
            if (!s) return;
            // Holds when the channel was dropped or the audio switched off during the delay.
            if (s->attempt_ != attempt || s->audio_ != ConnectionState::Connecting) {
                if (done) done("connect cancelled");
                return;
            }
            s->audio_ = ConnectionState::Connected;
            s->PropertyChanged.Raise("AudioState");
            auto l = s->login_.lock();
            if (switchTransmission && l) l->SetTransmissionToChannel(s->id_);
            s->ctx_->server->RefreshSpeech();
            if (done) done("");
        });
        return;
    }
    if (audio_ == ConnectionState::Disconnected) return Finish(std::move(done), "");
    ctx_->Deliver(0, [w, attempt, done] {
        auto s = w.lock();
        if (!s) return;
        if (s->attempt_ == attempt && s->audio_ != ConnectionState::Disconnected) {
            s->audio_ = ConnectionState::Disconnected;
            s->PropertyChanged.Raise("AudioState");
            // With neither audio nor text left there is nothing to stay connected for, so the
            // whole channel is dropped.
            if (s->text_ == ConnectionState::Disconnected) s->DropNow();
            s->ctx_->server->RefreshSpeech();
        }
        if (done) done("");
    });
}

// The text state is checked now and again at delivery, because the channel may go down in between.
// The completion gets an empty string once the message was handed to Relay.
void InProcChannelSession::BeginSendText(const std::string& message, const std::string& ns,
                                         const std::string& body, Completion done) {
    if (text_ != ConnectionState::Connected)
        return Finish(std::move(done), "text is not connected");
    std::weak_ptr<InProcChannelSession> w = weak_from_this();
    ctx_->Deliver(0, [w, message, ns, body, done] {
        auto s = w.lock();
        if (!s) return;
        auto& server = *s->ctx_->server;
        std::string error;
        if (s->text_ != ConnectionState::Connected)
            error = "text is not connected";
        else if (!server.failSend.empty())
            error = server.failSend;
        if (error.empty()) {
            // Sender and time are filled in here and not taken from the caller. Relay goes to
            // every member, so the sender also receives its own message back.
            TextMessage m{s->Owner(), message, ns, body, s->ctx_->engine.clock().WallUtcMs()};
            server.Relay(s.get(), m);
        }
        if (done) done(error);
    });
}

// ---- server

InProcessVoiceServer::InProcessVoiceServer(std::string tokenKey, std::string uri)
    : tokenKey_(std::move(tokenKey)), uri_(std::move(uri)) {}

InProcessVoiceServer::~InProcessVoiceServer() = default;

// Returns an empty string for an accepted token, otherwise the reason. The signature is verified
// first, as the claims count for nothing without it; then they must equal the request, and expiry
// comes last. A token expiring at 100 is accepted at 100 and refused at 101.
std::string InProcessVoiceServer::CheckToken(const std::string& token, const std::string& action,
                                             const std::string& subject, const std::string& target,
                                             const std::string& issuer, int64_t nowUtcSec) {
    std::string error;
    auto claims = VerifyToken(token, tokenKey_);
    if (!claims)
        error = "access token rejected";
    else if (claims->action != action || claims->subject != subject || claims->target != target ||
             claims->issuer != issuer)
        error = "access token does not fit the request";
    else if (claims->expiresUtcSec < nowUtcSec)
        error = "access token expired";
    if (!error.empty()) ++tokensRejected;
    return error;
}

// Removes this session and any that no longer exist before adding, so a session is listed once
// however often it is set online.
void InProcessVoiceServer::SetOnline(const std::shared_ptr<InProcLoginSession>& s, bool online) {
    std::erase_if(online_, [&](auto& w) {
        auto l = w.lock();
        return !l || l == s;
    });
    if (online) online_.push_back(s);
}

// Returns shared pointers, so the sessions stay alive while the caller works through the list.
std::vector<std::shared_ptr<InProcChannelSession>> InProcessVoiceServer::Live() const {
    std::vector<std::shared_ptr<InProcChannelSession>> out;
    for (auto& m : members_)
        if (auto s = m.session.lock()) out.push_back(s);
    return out;
}

void InProcessVoiceServer::Join(const std::shared_ptr<InProcChannelSession>& s) {
    // Entries whose session is gone are removed first; the loop below uses each locked session
    // without testing it for null.
    std::erase_if(members_, [](auto& m) { return m.session.expired(); });
    AccountId self = s->Owner();
    // The newcomer sees itself first and then the others at once, while the others hear of the
    // newcomer through their own contexts.
    s->AddParticipantNow(self, true);
    for (auto& m : members_) {
        auto other = m.session.lock();
        if (m.channelUri != s->uri() || other == s) continue;
        s->AddParticipantNow(other->Owner(), false);
        std::weak_ptr<InProcChannelSession> w = other;
        other->context()->Deliver(0, [w, self] {
            // The other member may have left before this runs, and a closed channel must not gain
            // a participant.
            if (auto o = w.lock(); o && o->ChannelState() == ConnectionState::Connected)
                o->AddParticipantNow(self, false);
        });
    }
    // Added only after the loop, so it is not among the others; from here on it receives text and
    // speech updates.
    members_.push_back({s->uri(), s->Channel().name, s});
    RefreshSpeech();
}

void InProcessVoiceServer::Leave(const InProcChannelSession* s) {
    auto it = std::find_if(members_.begin(), members_.end(),
                           [&](auto& m) { return m.session.lock().get() == s; });
    // A session dropped while still connecting was never a member, so nobody needs to be told.
    if (it == members_.end()) return;
    std::string uri = it->channelUri;
    members_.erase(it);
    // Copied as text for the callbacks, which run later, when the leaving session may no longer
    // exist.
    std::string leaver = s->Owner().Uri();
    for (auto& m : members_) {
        auto other = m.session.lock();
        if (!other || m.channelUri != uri) continue;
        std::weak_ptr<InProcChannelSession> w = other;
        other->context()->Deliver(0, [w, leaver] {
            if (auto o = w.lock()) o->RemoveParticipantNow(leaver);
        });
    }
}

// Keeps the text in the channel's history and schedules a copy for each member. History is filed
// under the channel name, while delivery compares the full URI.
void InProcessVoiceServer::Relay(const InProcChannelSession* from, const TextMessage& m) {
    texts_[from->Channel().name].push_back(m);
    for (auto& member : members_) {
        auto to = member.session.lock();
        if (!to || member.channelUri != from->uri()) continue;
        std::weak_ptr<InProcChannelSession> w = to;
        to->context()->Deliver(0, [w, m] {
            if (auto t = w.lock()) t->ReceiveText(m);
        });
    }
}

// Only schedules a comparison for each member, so it can be called after any change that might
// affect who is heard. Repeated calls cost a pass but raise no extra events.
void InProcessVoiceServer::RefreshSpeech() {
    for (auto& s : Live()) {
        std::weak_ptr<InProcChannelSession> w = s;
        s->context()->Deliver(0, [w] {
            if (auto t = w.lock()) t->SyncSpeech();
        });
    }
}

// True when the account is logged in, speaking, not muted, and has connected audio in the channel
// it transmits into. Its first logged-in session decides. On false the energy is left untouched,
// so the caller sets its own default.
bool InProcessVoiceServer::Heard(const std::string& accountUri, const std::string& channelUri,
                                 double* energy) const {
    for (auto& w : online_) {
        auto login = w.lock();
        if (!login || login->Key().Uri() != accountUri || login->State() != LoginState::LoggedIn)
            continue;
        // Speech is stored by account name, as Speak receives it, whereas the login was matched by
        // its full URI.
        auto talk = talking_.find(login->Key().name);
        if (talk == talking_.end() || !talk->second.speaking || login->InputMuted()) return false;
        auto channel = login->Find(channelUri);
        if (!channel || channel->AudioState() != ConnectionState::Connected ||
            !channel->IsTransmitting())
            return false;
        if (energy) *energy = talk->second.energy;
        return true;
    }
    return false;
}

// Remembers the speech even for an account that is not online, and it counts once that account
// transmits. Energy 1.7 is stored as 1.0, and someone who does not speak has 0 whatever was
// passed.
void InProcessVoiceServer::Speak(const std::string& accountName, bool speaking, double energy) {
    talking_[accountName] = {speaking, speaking ? std::clamp(energy, 0.0, 1.0) : 0.0};
    RefreshSpeech();
}

bool InProcessVoiceServer::IsOnline(const std::string& accountName) const {
    for (auto& w : online_)
        if (auto l = w.lock();
            l && l->Key().name == accountName && l->State() == LoginState::LoggedIn)
            return true;
    return false;
}

// Lists display names in the order of joining. Channels are compared by name alone, so sessions
// whose URIs differ but share that name are listed together.
std::vector<std::string> InProcessVoiceServer::Members(const std::string& channelName) const {
    std::vector<std::string> out;
    for (auto& m : members_)
        if (auto s = m.session.lock(); s && m.channelName == channelName)
            out.push_back(s->Owner().displayName);
    return out;
}

std::vector<TextMessage> InProcessVoiceServer::Texts(const std::string& channelName) const {
    // Uses find because the method is const and asking about an unknown channel must not create a
    // history for it.
    auto it = texts_.find(channelName);
    return it == texts_.end() ? std::vector<TextMessage>{} : it->second;
}

std::unique_ptr<VoiceClient> InProcessVoiceService::CreateClient() {
    // Every client gets its own context but the same server, which is what lets clients of one
    // service meet in a channel. The engine is held by reference and must outlive the client.
    return std::make_unique<InProcClient>(server_, engine_);
}

}  // namespace voice
