/*
 * Puts the engine's voice client interface on top of a Mumble connection. Every frame a client
 * polls its login sessions, which drain the connection's events, bring channels and participants
 * in line with the server's users, and repeat pending joins and moves; every fixed step sends
 * microphone frames and advances the mixer. Incoming voice runs from the connection through the
 * login to the client's mixer, whose changes come back to the participants. The client must be
 * initialised before a login and logged in before a channel connects. Objects share a context
 * whose token cancels scheduled callbacks. A name ending in "_2" is the night twin of a match
 * channel, whose session covers members of both.
 */
#include "mumble/MumbleVoiceService.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "mumble/ChannelToken.h"
#include "mumble/Connection.h"
#include "mumble/VoiceText.h"
#include "voice/Frequency.h"
#include "voice/VoiceMixer.h"
#include "voice/VoiceTransmitter.h"

namespace mumble {

using voice::ConnectionState;
using voice::LoginState;

class MClient;
class MLogin;
class MChannel;

// Held by the service and by each client's context, so it lives as long as the last of them. The
// newest pointer does not own: MClient sets it on construction and clears it on destruction if it
// is still the one named.
struct MumbleVoiceService::Shared {
    engine::Engine& engine;
    VoiceBackEndConfig config;
    MClient* newest = nullptr;  // the client Heard() reports on
};

namespace {

constexpr std::string_view kNightSuffix = "_2";

// The size test is strict, so "_2" alone is not a night name and BaseOf never cuts a name down to
// nothing.
bool IsNight(const std::string& name) {
    return name.size() > kNightSuffix.size() && name.ends_with(kNightSuffix);
}
// "abc_2" gives "abc", and "abc" comes back unchanged.
std::string BaseOf(const std::string& name) {
    return IsNight(name) ? name.substr(0, name.size() - kNightSuffix.size()) : name;
}

// "HOST:PORT" with an IPv4 host and a port of 1 to 65535.
bool ParseAddress(const std::string& uri, std::string& host, int& port) {
    // The length test counts the colon, so 6 allows five digits. "HOST:64738" has the colon at 4
    // and a size of 10, and 10 - 4 = 6 passes. Five digits reach at most 99999, so the sum below
    // cannot overflow.
    const auto colon = uri.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == uri.size() ||
        uri.size() - colon > 6)
        return false;
    // The out values mean something only when the function returns true; port may hold part of a
    // number after a false return.
    port = 0;
    for (std::size_t i = colon + 1; i < uri.size(); ++i) {
        if (uri[i] < '0' || uri[i] > '9') return false;
        port = port * 10 + (uri[i] - '0');
    }
    host = uri.substr(0, colon);
    // Catches what the digit count lets through, such as 0 or 70000.
    return port >= 1 && port <= 65535;
}

}  // namespace

// What a client object and its sessions share: where notifications go.
// `alive` is dropped when the client goes away or is uninitialised, which
// cancels everything it still had scheduled.
struct MContext {
    engine::Engine& engine;
    std::shared_ptr<MumbleVoiceService::Shared> shared;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    // Null once the client is destroyed. Sessions and participants can be held elsewhere and
    // outlive it, so they check before each use.
    MClient* client = nullptr;

    // Hands fn to the engine's routines with no delay, bound to a weak reference to the token.
    // Without a token fn is discarded, so a completion passed in after Uninitialize is not called.
    void Deliver(std::function<void()> fn) {
        if (!alive) return;
        engine.routines().After(0, std::move(fn), nullptr, std::weak_ptr<void>(alive));
    }
    double Now() const { return engine.clock().Time(); }
    const VoiceBackEndConfig& config() const { return shared->config; }
};

// One user as seen in one channel session. The same server session can have a participant in the
// match channel and another in the night channel, each with its own flags.
class MParticipant : public voice::Participant, public std::enable_shared_from_this<MParticipant> {
  public:
    MParticipant(std::shared_ptr<MContext> ctx, std::uint32_t session, voice::AccountId account,
                 bool self)
        : ctx_(std::move(ctx)), session_(session), account_(std::move(account)), self_(self) {}
    const voice::AccountId& Account() const override { return account_; }
    bool IsSelf() const override { return self_; }
    bool SpeechDetected() const override { return speech; }
    double AudioEnergy() const override { return energy; }
    bool LocalMute() const override { return localMute_; }
    void SetLocalMute(bool mute) override;

    std::uint32_t session() const { return session_; }
    // The name can improve after the participant was added, when the user's comment arrives;
    // MChannel::Refresh brings it in.
    void SetAccountName(const std::string& name) { account_.name = name; }

    // Written by MChannel::SpeakerChanged from the mixer, and only for participants other than the
    // local one.
    bool speech = false;
    double energy = 0;

  private:
    std::shared_ptr<MContext> ctx_;
    std::uint32_t session_;
    voice::AccountId account_;
    bool self_;
    bool localMute_ = false;
};

// One joined channel, with separate states for channel, audio and text. BeginConnect turns them to
// Connecting, Step carries the join on until Connected or FailConnect settles it, and DropNow
// takes everything down. The login owns it and is held weakly here, so the two do not keep each
// other alive.
class MChannel : public voice::ChannelSession, public std::enable_shared_from_this<MChannel> {
  public:
    MChannel(std::shared_ptr<MContext> ctx, std::weak_ptr<MLogin> login, voice::ChannelId id)
        : ctx_(std::move(ctx)),
          login_(std::move(login)),
          id_(std::move(id)),
          uri_(id_.Uri()),
          night_(IsNight(id_.name)) {}

    const voice::ChannelId& Channel() const override { return id_; }
    const std::string& uri() const { return uri_; }
    bool night() const { return night_; }
    ConnectionState ChannelState() const override { return channel_; }
    ConnectionState AudioState() const override { return audio_; }
    ConnectionState TextState() const override { return text_; }
    bool IsTransmitting() const override;
    std::vector<voice::ParticipantPtr> Participants() const override {
        return {participants_.begin(), participants_.end()};
    }
    std::vector<voice::TextMessage> MessageLog() const override { return log_; }

    void BeginConnect(bool connectAudio, bool connectText, bool switchTransmission,
                      const std::string& token, voice::Completion done) override;
    void Disconnect() override;
    void BeginSetAudioConnected(bool connect, bool switchTransmission,
                                voice::Completion done) override;
    void BeginSendText(const std::string& message, const std::string& ns, const std::string& body,
                       voice::Completion done) override;

    // Carries a pending join on (the login's Poll).
    void Step(Connection& conn, double now);
    // The server's users changed: participants follow.
    void Refresh(const Connection& conn);
    // The log keeps the latest 500 messages: the 501st pushes out the first. Watchers are told
    // after the log holds the message.
    void ReceiveText(const voice::TextMessage& m) {
        if (text_ != ConnectionState::Connected) return;
        log_.push_back(m);
        if (log_.size() > kMaxLog) log_.erase(log_.begin());
        MessageLogAdded.Raise(m);
    }
    void SpeakerChanged(std::uint32_t session, const std::string& property,
                        const voice::VoiceMixer& mixer);
    // Whether we transmit is worked out from the login and the channel state, not stored, so the
    // last announced value is remembered here and an event is scheduled only when the answer
    // differs.
    void NotifyTransmissionIfChanged() {
        const bool now = IsTransmitting();
        if (now == lastTransmitting_) return;
        lastTransmitting_ = now;
        Later("IsTransmitting");
    }
    // Leaves at once: participants go (the local player last: its removal
    // tells the wrapper the channel is gone), then audio, text and channel
    // turn disconnected, each change raised as it happens.
    void DropNow();
    // Called before DropNow when the client is torn down, so that the drop runs without telling
    // anyone.
    void ClearWatchers() {
        PropertyChanged.Clear();
        ParticipantAdded.Clear();
        ParticipantBeforeRemoved.Clear();
        ParticipantValueUpdated.Clear();
        MessageLogAdded.Clear();
        for (auto& p : participants_) p->PropertyChanged.Clear();
    }
    // The server channel this session stands for, when it exists.
    std::optional<std::uint32_t> ServerChannel(const Connection& conn) const {
        // Looked up by name on every use and not kept, because a channel that is removed and made
        // again need not have the same id.
        return conn.FindChannel(kRootChannel, id_.name);
    }
    voice::AccountId Owner() const;

  private:
    static constexpr std::size_t kMaxLog = 500;

    // Announces a change through the scheduler, not from inside the caller. The weak pointer lets
    // the session go in the meantime; the event is then skipped.
    void Later(const std::string& property) {
        std::weak_ptr<MChannel> w = weak_from_this();
        ctx_->Deliver([w, property] {
            if (auto s = w.lock()) s->PropertyChanged.Raise(property);
        });
    }
    // Answers through the scheduler too, so a request that fails at once does not run its
    // completion before the request has returned.
    void Finish(voice::Completion done, const std::string& error) {
        if (!done) return;
        ctx_->Deliver([done = std::move(done), error] { done(error); });
    }
    void Connected(Connection& conn);
    void FailConnect(const std::string& error);
    void Add(std::uint32_t session, const voice::AccountId& account, bool self);
    void Remove(std::uint32_t session);

    std::shared_ptr<MContext> ctx_;
    std::weak_ptr<MLogin> login_;
    voice::ChannelId id_;
    std::string uri_;
    bool night_;
    ConnectionState channel_ = ConnectionState::Disconnected;
    ConnectionState audio_ = ConnectionState::Disconnected;
    ConnectionState text_ = ConnectionState::Disconnected;
    std::vector<std::shared_ptr<MParticipant>> participants_;
    std::vector<voice::TextMessage> log_;
    // True while DropNow runs. Handlers called from there may reach DropNow or Refresh again, and
    // both then leave the participants alone.
    bool dropping_ = false;
    bool lastTransmitting_ = false;

    // What BeginConnect asked for, kept until the join is settled. The times are clock seconds:
    // nextTry spaces the requests to the server, and deadline ends the wait.
    struct Pending {
        bool audio = false, text = false, switchTransmission = false;
        double deadline = 0, nextTry = 0;
        std::string lastRefusal;
        voice::Completion done;
    };
    std::optional<Pending> pending_;

  public:
    // A refusal from the server while this join waits.
    void Refused(const std::string& why) {
        // A refusal does not end the join. It is kept as the reason to give if the deadline
        // passes, and a later refusal replaces it.
        if (pending_) pending_->lastRefusal = why.empty() ? "refused by the voice server" : why;
    }
    bool Waiting() const { return pending_.has_value(); }
};

// One account's login: it owns the connection and the channel sessions. Poll does all its work, in
// the order events, joins, then the move that the transmission asks for.
class MLogin : public voice::LoginSession, public std::enable_shared_from_this<MLogin> {
  public:
    MLogin(std::shared_ptr<MContext> ctx, voice::AccountId key)
        : ctx_(std::move(ctx)), key_(std::move(key)) {}
    ~MLogin() override = default;

    const voice::AccountId& Key() const override { return key_; }
    LoginState State() const override { return state_; }
    void BeginLogin(const std::string& serverUri, const std::string& token,
                    voice::SubscriptionMode mode, voice::Completion done) override;
    void Logout() override;
    std::vector<voice::ChannelSessionPtr> ChannelSessions() const override {
        return {channels_.begin(), channels_.end()};
    }
    // Finds the session by its URI or makes one, so the same id gives the same object until
    // DeleteChannelSession.
    voice::ChannelSessionPtr GetChannelSession(const voice::ChannelId& channel) override {
        const std::string uri = channel.Uri();
        for (auto& c : channels_)
            if (c->uri() == uri) return c;
        channels_.push_back(std::make_shared<MChannel>(ctx_, weak_from_this(), channel));
        return channels_.back();
    }
    void DeleteChannelSession(const voice::ChannelId& channel) override {
        const std::string uri = channel.Uri();
        auto it = std::find_if(channels_.begin(), channels_.end(),
                               [&](auto& c) { return c->uri() == uri; });
        if (it == channels_.end()) return;
        // The list may hold the last reference, so this copy keeps the session alive through
        // DropNow. It leaves the list first, so handlers called by the drop no longer find it
        // there.
        auto keep = *it;
        channels_.erase(it);
        keep->DropNow();
        Retarget();
    }
    void SetTransmissionToChannel(const voice::ChannelId& channel) override {
        // The channel need not be connected yet. Retarget then finds nothing to move to, and
        // MChannel::Connected calls it again once the join is through.
        transmitting_ = channel.Uri();
        for (auto& c : channels_) c->NotifyTransmissionIfChanged();
        Retarget();
    }

    const std::string& transmitting() const { return transmitting_; }
    Connection* connection() const { return conn_.get(); }
    // Both sides have to agree: the connection can be ready while its Ready event is still waiting
    // to be handled, and can be closed while state_ is not yet LoggedOut.
    bool Ready() const { return state_ == LoginState::LoggedIn && conn_ && conn_->IsReady(); }
    // The tokens of a match channel (and its night channel) are presented.
    void PresentTokens(const std::string& baseName);
    // The channel the microphone goes into right now: the transmitting
    // session's server channel, when the local user is in it.
    bool MayTransmit() const;
    // The frame's work: the connection and what it told.
    void Poll(double now);
    void SpeakerChanged(std::uint32_t session, const std::string& property,
                        const voice::VoiceMixer& mixer) {
        for (auto& c : channels_) c->SpeakerChanged(session, property, mixer);
    }
    // Finds the match or the night session of one base name: true with "abc" finds the session
    // named "abc_2".
    std::shared_ptr<MChannel> Find(bool night, const std::string& base) const {
        for (auto& c : channels_)
            if (c->night() == night && BaseOf(c->Channel().name) == base) return c;
        return nullptr;
    }
    // Others' account ids: the unique name from their comment, else their user name.
    voice::AccountId AccountOf(const User& u) const {
        voice::AccountId a{key_.issuer, AccountOfComment(u.comment), key_.domain,
                           BoundName(u.name)};
        // A user whose comment carries no account name is known by the display name.
        if (a.name.empty()) a.name = a.displayName;
        return a;
    }
    // The client goes away or is reset: leave without telling this side.
    void TearDown() {
        // The watchers go before the channels are dropped and the connection is destroyed, so no
        // handler sees the login half taken apart.
        PropertyChanged.Clear();
        for (auto& c : channels_) {
            c->ClearWatchers();
            c->DropNow();
        }
        channels_.clear();
        conn_.reset();
        state_ = LoginState::LoggedOut;
    }

  private:
    void Later(const std::string& property) {
        std::weak_ptr<MLogin> w = weak_from_this();
        ctx_->Deliver([w, property] {
            if (auto s = w.lock()) s->PropertyChanged.Raise(property);
        });
    }
    void Handle(const Event& e);
    void Ended(const std::string& why);

  public:
    // Moves the local user toward the transmitting session's channel.
    void Retarget();

  private:
    void CarryMove(double now);

    std::shared_ptr<MContext> ctx_;
    voice::AccountId key_;
    LoginState state_ = LoginState::LoggedOut;
    std::unique_ptr<Connection> conn_;
    voice::Completion loginDone_;
    std::vector<std::shared_ptr<MChannel>> channels_;
    // The URI of the channel chosen for the microphone, whether or not it is connected.
    std::string transmitting_;
    // Grows with each new base name and is kept across logins, since SetTokens replaces the
    // server's whole list. tokenChannels_ holds the base names already dealt with.
    std::vector<std::string> tokens_;
    std::set<std::string> tokenChannels_;
    // A move the transmission asks for: the server channel's name, and when
    // it was first and last asked.
    std::string moveTo_;
    // The large negative time makes the first request pass the retry interval at once.
    double moveSince_ = 0, moveLast_ = -1e9;
    bool moveRefusalLogged_ = false;
};

// Owns the logins, the mixer and the microphone side, and links them: the frame hook polls the
// logins, the fixed hook moves audio. Sessions reach back to it through the context's client
// pointer.
class MClient : public voice::VoiceClient {
  public:
    MClient(engine::Engine& engine, std::shared_ptr<MumbleVoiceService::Shared> shared)
        : ctx_(std::make_shared<MContext>(MContext{engine, std::move(shared)})),
          mixer_(engine.clock()) {
        ctx_->client = this;
        ctx_->shared->newest = this;
        const auto& config = ctx_->config();
        if (config.microphone)
            transmitter_ = std::make_unique<voice::VoiceTransmitter>(*config.microphone);
        // The mixer knows speakers by server session only, so each change goes to every login, and
        // the channels pick out their own participants.
        mixer_.PropertyChanged.Subscribe([this](voice::SpeakerId s, const std::string& property) {
            for (auto& l : sessions_) l->SpeakerChanged(s, property, mixer_);
        });
        mixer_.frameOut = [this](voice::SpeakerId s, const voice::AudioFrame& f) {
            auto it = heard_.find(s);
            // Counts only speakers that Voice has already entered in heard_.
            if (it == heard_.end()) return;
            Heard& h = it->second;
            ++h.decoded;
            if (!ctx_->config().keepHeardAudio) return;
            h.last.push_back(f);
            // Keeps the latest 50 frames of each speaker for HeardList to measure.
            if (h.last.size() > 50) h.last.pop_front();
        };
        if (config.setPlayback) config.setPlayback(&mixer_.playback());
        // Both hooks are registered under this pointer, which is how the destructor removes them
        // together.
        engine.AddUpdate(this, [this](double) { Poll(); });
        engine.AddFixedUpdate(this, [this] { Step(); });
    }
    ~MClient() override {
        // The hooks go first so that no update runs during the teardown, and playback is detached
        // while the mixer it points to still exists. The sessions are torn down before the client
        // pointer is cleared.
        ctx_->engine.RemoveHooks(this);
        if (ctx_->config().setPlayback) ctx_->config().setPlayback(nullptr);
        TearDown();
        if (transmitter_) transmitter_->Stop();
        // If a newer client has been made since, its registration is left alone.
        if (ctx_->shared->newest == this) ctx_->shared->newest = nullptr;
        ctx_->client = nullptr;
        ctx_->alive.reset();
    }

    void Initialize(const voice::ClientConfig&) override {
        // A client that was uninitialised gets a fresh token. Callbacks tied to the old one stay
        // cancelled and do not come back to life.
        if (!ctx_->alive) ctx_->alive = std::make_shared<int>(0);
        initialized_ = true;
    }
    void Uninitialize() override {
        TearDown();
        initialized_ = false;
        ctx_->alive.reset();
    }
    bool IsInitialized() const override { return initialized_; }
    void Cleanup() override { TearDown(); }

    void SetOutputVolumeAdjustment(int adjustment) override {
        volume_ = std::clamp(adjustment, -50, 50);
        // Maps -50 to 50 onto a gain of 0 to 2: 0 gives 1.0, 25 gives 1.5 and -50 is silence.
        mixer_.SetVolume(1.0f + static_cast<float>(volume_) / 50.0f);
    }
    int OutputVolumeAdjustment() const override { return volume_; }
    void SetInputMuted(bool muted) override { inputMuted_ = muted; }
    bool InputMuted() const override { return inputMuted_; }
    std::vector<voice::AudioDevice> AudioInputDevices() const override {
        std::vector<voice::AudioDevice> out;
        if (auto& mic = ctx_->config().microphone)
            for (const auto& d : mic->Devices()) out.push_back({d, d});
        return out;
    }
    std::vector<voice::AudioDevice> AudioOutputDevices() const override {
        return {{"default", "Default speakers"}};
    }

    // Returns the existing session for the account's URI if it has the same display name or is not
    // logged out; otherwise it is replaced by a new one.
    voice::LoginSessionPtr GetLoginSession(const voice::AccountId& account) override {
        const std::string uri = account.Uri();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            if ((*it)->Key().Uri() != uri) continue;
            // A logged-out session under another display name is stale.
            if ((*it)->Key().displayName == account.displayName ||
                (*it)->State() != LoginState::LoggedOut)
                return *it;
            // The erase invalidates the iterator, so the loop has to end here.
            sessions_.erase(it);
            break;
        }
        sessions_.push_back(std::make_shared<MLogin>(ctx_, account));
        return sessions_.back();
    }

    // ---- used by the sessions
    void Voice(const Connection& conn, const VoicePacket& p) {
        // Only users the server told of speak; the mixer bounds how many.
        const User* u = conn.FindUser(p.session);
        // The server's user list decides who may be heard, and our own voice is not played back.
        if (!u || p.session == conn.Session()) return;
        // Bounds the statistics: at kMaxSpeakers entries, new speakers are no longer recorded, but
        // their packets still go to the mixer.
        if (heard_.size() < voice::VoiceMixer::kMaxSpeakers || heard_.count(p.session)) {
            Heard& h = heard_[p.session];
            ++h.received;
            h.name = BoundName(u->name);
        }
        mixer_.Receive(p.session,
                       voice::VoicePacket{static_cast<std::uint64_t>(p.sequence), p.opus, p.last});
        // Applied again after each packet, so a mute set before the speaker's first packet still
        // takes hold.
        if (muted_.count(p.session)) mixer_.SetLocalMute(p.session, true);
    }
    // Only the mixer forgets the speaker; the entry in heard_ stays, so HeardList still reports
    // someone who has left.
    void UserGone(std::uint32_t session) { mixer_.Remove(session); }
    // The session is remembered in muted_ as well as passed to the mixer, so that Voice can repeat
    // the mute later.
    void SetSpeakerMute(std::uint32_t session, bool mute) {
        if (mute)
            muted_.insert(session);
        else
            muted_.erase(session);
        mixer_.SetLocalMute(session, mute);
    }
    std::uint64_t FramesSent() const { return framesSent_; }
    // Adds up the connections the logins hold at this moment. The bytes of one that was replaced
    // or destroyed are not in the sum.
    MumbleVoiceService::Traffic TrafficBytes() const {
        MumbleVoiceService::Traffic t;
        for (auto& s : sessions_)
            if (auto* c = s->connection()) {
                t.sent += c->BytesSent();
                t.received += c->BytesReceived();
            }
        return t;
    }
    std::vector<HeardSpeaker> HeardList() const {
        std::vector<HeardSpeaker> out;
        for (const auto& [session, h] : heard_) {
            // The frequency stays 0 unless frames were kept, which takes keepHeardAudio.
            HeardSpeaker s{session, h.name, h.received, h.decoded, 0};
            if (!h.last.empty()) {
                // The kept frames are joined into one run of samples, so the frequency is measured
                // over all of them and not frame by frame.
                std::vector<float> samples;
                samples.reserve(h.last.size() * voice::kFrameSamples);
                for (const auto& f : h.last) samples.insert(samples.end(), f.begin(), f.end());
                s.dominantHz = voice::DominantFrequency(samples, voice::kVoiceRate);
            }
            out.push_back(std::move(s));
        }
        return out;
    }

  private:
    void TearDown() {
        // The list is emptied before the sessions are torn down, so anything that asks the client
        // meanwhile finds no sessions. The local copy keeps them alive until the end.
        auto sessions = std::move(sessions_);
        sessions_.clear();
        for (auto& s : sessions) s->TearDown();
    }
    void Poll() {
        const double now = ctx_->Now();
        // Polls a copy, because handlers called from a session may add or remove sessions and
        // would upset the loop.
        auto sessions = sessions_;
        for (auto& s : sessions) s->Poll(now);
    }
    // One fixed step: the microphone's frames out, one mixed frame to play.
    void Step() {
        // The microphone is wanted when a ready login has a channel with audio connected. Frames
        // go out through the first ready login only.
        MLogin* live = nullptr;
        bool wanted = false;
        for (auto& s : sessions_)
            if (s->Ready()) {
                for (auto& c : s->ChannelSessions())
                    wanted = wanted || c->AudioState() == ConnectionState::Connected;
                if (!live) live = s.get();
            }
        if (transmitter_) {
            if (wanted && !transmitter_->Running() && !micFailed_) {
                // The flag keeps a failed start from being tried and logged again on every step.
                micFailed_ = !transmitter_->Start();
                if (micFailed_) engine::Log("voice: no microphone, nothing is sent");
            } else if (!wanted && transmitter_->Running()) {
                transmitter_->Stop();
                micFailed_ = false;
            }
            if (transmitter_->Running()) {
                const bool transmit = live && !inputMuted_ && live->MayTransmit();
                // The transmitter is polled even when we may not transmit; it is told so, and
                // whatever it still hands back is sent like any other packet.
                for (auto& p : transmitter_->Poll(transmit)) {
                    if (!live) break;
                    VoicePacket v;
                    // Clears the top bit so that the unsigned number fits the signed field without
                    // turning negative.
                    v.sequence = static_cast<std::int64_t>(p.sequence & 0x7FFFFFFFFFFFFFFFull);
                    v.opus = std::move(p.opus);
                    v.last = p.lastInSpurt;
                    // Counts only the packets that the connection accepted.
                    if (live->connection()->SendVoice(v)) ++framesSent_;
                }
            }
        }
        // Runs on every fixed step, with or without a microphone, so that playback does not depend
        // on sending.
        mixer_.Tick();
    }

    struct Heard {
        std::string name;
        std::uint64_t received = 0, decoded = 0;
        std::deque<voice::AudioFrame> last;
    };

    std::shared_ptr<MContext> ctx_;
    std::vector<std::shared_ptr<MLogin>> sessions_;
    std::uint64_t framesSent_ = 0;  // voice frames handed to the server
    std::unique_ptr<voice::VoiceTransmitter> transmitter_;
    voice::VoiceMixer mixer_;
    std::map<std::uint32_t, Heard> heard_;
    std::set<std::uint32_t> muted_;
    bool initialized_ = false;
    bool inputMuted_ = false;
    bool micFailed_ = false;
    int volume_ = 0;
};

// ---- participant

void MParticipant::SetLocalMute(bool mute) {
    // Setting the same value again does nothing, so watchers are told of real changes only.
    if (mute == localMute_) return;
    localMute_ = mute;
    // The mute works on the speaker in the mixer, not on this channel, so it covers the user's
    // voice wherever it is listed.
    if (ctx_->client) ctx_->client->SetSpeakerMute(session_, mute);
    std::weak_ptr<MParticipant> w = weak_from_this();
    ctx_->Deliver([w] {
        if (auto p = w.lock()) p->PropertyChanged.Raise("LocalMute");
    });
}

// ---- login session

void MLogin::BeginLogin(const std::string& serverUri, const std::string&, voice::SubscriptionMode,
                        voice::Completion done) {
    // Takes a copy of done, so that the original can still be moved into loginDone_ below.
    auto finish = [this, done](const std::string& error) {
        if (done) ctx_->Deliver([done, error] { done(error); });
    };
    if (!ctx_->client || !ctx_->client->IsInitialized())
        return finish("voice client is not initialised");
    if (state_ != LoginState::LoggedOut) return finish("already logged in");
    Options o;
    if (!ParseAddress(serverUri, o.host, o.port))
        return finish("the voice server address is not HOST:PORT");
    o.username = BoundName(key_.displayName);
    // Tokens gathered during an earlier login are sent along with this one.
    o.tokens = tokens_;
    o.pinnedSha256 = ctx_->config().pinnedSha256;
    o.connectSeconds = ctx_->config().joinSeconds;
    conn_ = std::make_unique<Connection>(std::move(o));
    state_ = LoginState::LoggingIn;
    loginDone_ = std::move(done);
    Later("State");
    // Started last, when the state and the completion are already in place for whatever the
    // connection reports.
    conn_->Start(ctx_->Now());
}

// Works in two stages: LoggingOut shows at once, and the real end is scheduled.
void MLogin::Logout() {
    if (state_ == LoginState::LoggedOut || state_ == LoginState::LoggingOut) return;
    state_ = LoginState::LoggingOut;
    Later("State");
    std::weak_ptr<MLogin> w = weak_from_this();
    ctx_->Deliver([w] {
        auto s = w.lock();
        // The connection may have been lost in the meantime and Ended already run; ending twice
        // would raise the state change again.
        if (!s || s->state_ != LoginState::LoggingOut) return;
        s->Ended("logged out");
    });
}

// The common end for a logout, a refusal and a lost connection. Channels are dropped while the
// state still shows the old value, and the completion runs last.
void MLogin::Ended(const std::string& why) {
    // Goes through a copy, since handlers called by the drops may change the list.
    auto channels = channels_;
    for (auto& c : channels) c->DropNow();
    // Closed but not destroyed: Poll may be further up the stack, still draining this connection's
    // events.
    if (conn_) conn_->Close();
    state_ = LoginState::LoggedOut;
    moveTo_.clear();
    // Taken out before the event is raised, so it runs at most once, and a handler that starts a
    // new login can store its own. After a finished login it is empty and only the event is
    // raised.
    auto done = std::move(loginDone_);
    loginDone_ = nullptr;
    PropertyChanged.Raise("State");
    if (done) done(why.empty() ? "voice login failed" : why);
}

void MLogin::PresentTokens(const std::string& baseName) {
    // The first call for a base name does the work and later ones return here, so tokens_ gets no
    // duplicates.
    if (!tokenChannels_.insert(baseName).second) return;
    const std::string secret =
        ctx_->config().accountSecret ? ctx_->config().accountSecret() : std::string();
    if (secret.empty()) return;
    // Each base name adds two tokens: "abc" adds one for "abc" and one for "abc_2".
    tokens_.push_back(ChannelToken(secret, baseName));
    tokens_.push_back(ChannelToken(secret, baseName + std::string(kNightSuffix)));
    if (conn_) conn_->SetTokens(tokens_);
}

// Asks where the server has the local user, not just what the sessions say. While a move from the
// match channel to its night channel is under way the answer is no, so speech does not reach the
// channel being left.
bool MLogin::MayTransmit() const {
    if (!Ready()) return false;
    for (auto& c : channels_) {
        if (c->uri() != transmitting_ || c->ChannelState() != ConnectionState::Connected ||
            c->AudioState() != ConnectionState::Connected)
            continue;
        const auto id = c->ServerChannel(*conn_);
        const User* self = conn_->FindUser(conn_->Session());
        return id && self && self->channel == *id;
    }
    return false;
}

// Sets the goal only; CarryMove does the asking. Without a connected transmitting session the old
// goal stays as it is.
void MLogin::Retarget() {
    std::string want;
    for (auto& c : channels_)
        if (c->uri() == transmitting_ && c->ChannelState() == ConnectionState::Connected)
            want = c->Channel().name;
    // Asking for the same channel again keeps the running timers, so repeated calls cannot put off
    // the timeout.
    if (want.empty() || want == moveTo_) return;
    moveTo_ = want;
    moveSince_ = ctx_->Now();
    moveLast_ = -1e9;
    moveRefusalLogged_ = false;
}

// Repeats the move until the server's user list shows us in the channel or joinSeconds have
// passed. If those were 10 with retrySeconds at 2, requests would go out about every 2 seconds and
// the goal would be given up just after 10.
void MLogin::CarryMove(double now) {
    if (moveTo_.empty() || !Ready()) return;
    const auto id = conn_->FindChannel(kRootChannel, moveTo_);
    const User* self = conn_->FindUser(conn_->Session());
    if (!self) return;
    // Arrival is tested before the timeout, so a move that succeeds late is not logged as failed.
    if (id && self->channel == *id) {
        moveTo_.clear();
        return;
    }
    if (now - moveSince_ > ctx_->config().joinSeconds) {
        engine::Log("voice: could not move into {}; staying where the server keeps us", moveTo_);
        moveTo_.clear();
        return;
    }
    // A channel that does not exist yet is waited for, and the timeout above still applies to it.
    if (!id || now - moveLast_ < ctx_->config().retrySeconds) return;
    moveLast_ = now;
    conn_->JoinChannel(*id);
}

void MLogin::Poll(double now) {
    if (!conn_) return;
    conn_->Poll(now);
    // Tests conn_ on every round, because a handler may reset the client, which destroys the
    // connection.
    while (conn_) {
        auto e = conn_->NextEvent();
        if (!e) break;
        Handle(*e);
    }
    // The events just handled may have ended the login, and joins need a live one.
    if (!Ready()) return;
    auto channels = channels_;
    for (auto& c : channels) c->Step(*conn_, now);
    CarryMove(now);
}

void MLogin::Handle(const Event& e) {
    switch (e.kind) {
        case Event::Kind::Ready: {
            // A logout may have begun while the login was still under way; the late success is
            // then ignored.
            if (state_ != LoginState::LoggingIn) return;
            state_ = LoginState::LoggedIn;
            // Publishes the account name in the user comment, which is where AccountOf on the
            // other clients reads it.
            conn_->SetComment(AccountComment(key_.name));
            auto done = std::move(loginDone_);
            loginDone_ = nullptr;
            PropertyChanged.Raise("State");
            if (done) done("");
            return;
        }
        case Event::Kind::Rejected:
            return Ended("refused by the voice server: " + BoundName(e.text));
        case Event::Kind::Lost:
            return Ended("voice server connection lost: " + e.text);
        case Event::Kind::UserRemoved:
            // Takes the speaker out of the mixer first, then goes on to refresh the channels as
            // for any change of users.
            if (ctx_->client) ctx_->client->UserGone(e.session);
            [[fallthrough]];
        case Event::Kind::UserChanged:
        case Event::Kind::ChannelRemoved: {
            // Refresh raises events whose handlers may add or delete channel sessions, hence the
            // copy.
            auto channels = channels_;
            for (auto& c : channels) c->Refresh(*conn_);
            for (auto& c : channels_) c->NotifyTransmissionIfChanged();
            return;
        }
        case Event::Kind::Text: {
            // BeginSendText has already put our own messages into the log.
            if (e.session == conn_->Session()) return;
            const User* from = conn_->FindUser(e.session);
            if (!from) return;  // the server names a sender it never told of
            const auto match = [&](const std::shared_ptr<MChannel>& c) {
                const auto id = c->ServerChannel(*conn_);
                return id && std::find(e.toChannels.begin(), e.toChannels.end(), *id) !=
                                 e.toChannels.end();
            };
            // A message to the match channel (and maybe its night channel
            // too) is the match channel's; one to the night channel alone is
            // the night channel's.
            std::shared_ptr<MChannel> to;
            for (auto& c : channels_)
                if (!c->night() && match(c)) to = c;
            if (!to)
                for (auto& c : channels_)
                    if (c->night() && match(c)) to = c;
            if (!to) return;
            // The text carries the message together with the application's namespace and body, and
            // is taken apart before it is logged. The time is the local clock's at arrival.
            const ChatText t = DecodeChatText(e.text);
            to->ReceiveText({AccountOf(*from), t.message, t.applicationNamespace, t.applicationBody,
                             ctx_->engine.clock().WallUtcMs()});
            return;
        }
        case Event::Kind::Voice:
            if (ctx_->client) ctx_->client->Voice(*conn_, e.voice);
            return;
        case Event::Kind::Denied: {
            // The refusal does not say which request it answers, so each waiting join notes it as
            // a possible reason.
            for (auto& c : channels_)
                if (c->Waiting()) c->Refused(BoundName(e.text));
            // The move is retried, so its refusals may repeat; one line per goal is logged, and
            // Retarget resets the flag.
            if (!moveTo_.empty() && !moveRefusalLogged_) {
                moveRefusalLogged_ = true;
                engine::Log("voice: the server refused the move into {}", BoundName(moveTo_));
            }
            return;
        }
        case Event::Kind::ChannelChanged:
            return;  // a waiting join looks again on its next step
    }
}

// ---- channel session

voice::AccountId MChannel::Owner() const {
    auto login = login_.lock();
    return login ? login->Key() : voice::AccountId{};
}

bool MChannel::IsTransmitting() const {
    auto login = login_.lock();
    return login && channel_ == ConnectionState::Connected && login->transmitting() == uri_;
}

// Checks the request, marks the wanted parts as Connecting and stores the rest in pending_. No
// join is sent here: Step does that when the login is next polled.
void MChannel::BeginConnect(bool connectAudio, bool connectText, bool switchTransmission,
                            const std::string&, voice::Completion done) {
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
    const double now = ctx_->Now();
    // With nextTry set to now, the first Step may ask at once.
    pending_ =
        Pending{connectAudio, connectText, switchTransmission, now + ctx_->config().joinSeconds,
                now,          {},          std::move(done)};
    // The tokens go out before the first join request, so the server already has them when it
    // judges that request.
    login->PresentTokens(BaseOf(id_.name));
}

// Runs on each poll while a join waits. It finishes as soon as the server's list shows us in
// place, asks again every retrySeconds, and fails at the deadline.
void MChannel::Step(Connection& conn, double now) {
    if (!pending_ || channel_ != ConnectionState::Connecting) return;
    const auto id = ServerChannel(conn);
    const User* self = conn.FindUser(conn.Session());
    if (id && self) {
        // A night session only needs its channel to exist. The player is moved there when the
        // transmission switches to it, not by the join.
        if (night_) return Connected(conn);
        const auto nightId = conn.FindChannel(kRootChannel, id_.name + std::string(kNightSuffix));
        // Being in the night twin counts as being in the match channel, so the join does not pull
        // the player back out of it.
        if (self->channel == *id || (nightId && self->channel == *nightId)) return Connected(conn);
        if (now >= pending_->nextTry) {
            pending_->nextTry = now + ctx_->config().retrySeconds;
            conn.JoinChannel(*id);
        }
    }
    if (now >= pending_->deadline) {
        std::string why = pending_->lastRefusal;
        // Without a refusal to quote, the reason depends on whether the channel was found on this
        // last look.
        if (why.empty()) why = id ? "not let into the channel" : "no such channel on the server";
        FailConnect("could not join " + id_.name + ": " + why);
    }
}

// Undoes BeginConnect. Parts that were not asked for are still Disconnected and raise nothing: a
// connect without text announces AudioState and then ChannelState.
void MChannel::FailConnect(const std::string& error) {
    auto done = std::move(pending_->done);
    pending_.reset();
    for (auto [state, name] : {std::pair{&audio_, "AudioState"}, std::pair{&text_, "TextState"},
                               std::pair{&channel_, "ChannelState"}}) {
        if (*state == ConnectionState::Disconnected) continue;
        *state = ConnectionState::Disconnected;
        PropertyChanged.Raise(name);
    }
    if (done) done(error);
}

void MChannel::Connected(Connection& conn) {
    // Taken out before any event is raised, so a handler that drops the channel does not also
    // answer the completion.
    Pending p = std::move(*pending_);
    pending_.reset();
    // Handlers below may release the last outside reference, so this keeps the session alive to
    // the end.
    auto keep = shared_from_this();
    channel_ = ConnectionState::Connected;
    PropertyChanged.Raise("ChannelState");
    if (p.audio) {
        audio_ = ConnectionState::Connected;
        PropertyChanged.Raise("AudioState");
    }
    auto login = login_.lock();
    if (p.switchTransmission && login) login->SetTransmissionToChannel(id_);
    NotifyTransmissionIfChanged();
    // Text is up before the participants are announced, so whoever greets a
    // newcomer can already write.
    if (p.text) {
        text_ = ConnectionState::Connected;
        PropertyChanged.Raise("TextState");
    }
    // Brings in everyone already in the channel, the local player included, before the completion
    // reports success.
    Refresh(conn);
    // A transmission switched to this channel while it was joining.
    if (login) login->Retarget();
    if (p.done) p.done("");
}

// Works out who should be listed from the server's users, removes those who are gone and then adds
// those who are new. Calling it with nothing changed does nothing, so it can run on every user
// event.
void MChannel::Refresh(const Connection& conn) {
    if (channel_ != ConnectionState::Connected || dropping_) return;
    auto login = login_.lock();
    if (!login) return;
    const auto id = ServerChannel(conn);
    const auto nightId =
        night_ ? id : conn.FindChannel(kRootChannel, id_.name + std::string(kNightSuffix));
    const auto in = [&](const User& u) {
        return (id && u.channel == *id) || (!night_ && nightId && u.channel == *nightId);
    };
    const std::uint32_t own = conn.Session();
    const User* self = conn.FindUser(own);
    // The local player is in the match channel while in it or its night
    // channel; moved anywhere else, by the server, it has left.
    const bool selfIn = night_ || (self && in(*self));
    // Say we are session 5 in "abc_2" and session 7 is in "abc". The session for "abc" lists 5 and
    // 7, the one for "abc_2" only 5.
    std::set<std::uint32_t> members;
    if (selfIn) members.insert(own);
    for (const auto& [session, u] : conn.Users())
        if (session != own && in(u)) members.insert(session);
    // Collected first, because Remove changes the list being walked.
    std::vector<std::uint32_t> gone;
    for (auto& p : participants_)
        if (!members.count(p->session())) gone.push_back(p->session());
    // Others first: the local player's removal ends the channel.
    std::stable_partition(gone.begin(), gone.end(), [own](auto s) { return s != own; });
    for (auto s : gone) Remove(s);
    // A handler may have answered the local player's removal by dropping the channel, and nobody
    // must be added to it after that.
    if (channel_ != ConnectionState::Connected) return;
    for (auto s : members) {
        const User* u = conn.FindUser(s);
        if (!u) continue;
        auto it = std::find_if(participants_.begin(), participants_.end(),
                               [s](auto& p) { return p->session() == s; });
        if (it != participants_.end()) {
            // Only the name follows later changes. The local participant keeps the login's own
            // account.
            if (s != own) (*it)->SetAccountName(login->AccountOf(*u).name);
            continue;
        }
        Add(s, s == own ? login->Key() : login->AccountOf(*u), s == own);
    }
}

void MChannel::Add(std::uint32_t session, const voice::AccountId& account, bool self) {
    auto p = std::make_shared<MParticipant>(ctx_, session, account, self);
    // Listed before the event, so that a handler finds the newcomer in Participants.
    participants_.push_back(p);
    ParticipantAdded.Raise(p);
}

void MChannel::Remove(std::uint32_t session) {
    auto it = std::find_if(participants_.begin(), participants_.end(),
                           [&](auto& p) { return p->session() == session; });
    if (it == participants_.end()) return;
    voice::ParticipantPtr p = *it;
    // Raised while the participant is still listed, as the event's name promises its handlers.
    ParticipantBeforeRemoved.Raise(p);
    // Searched again because a handler may have changed the list, which would leave the earlier
    // iterator dangling. The copy in p keeps the participant alive until then.
    it = std::find(participants_.begin(), participants_.end(), p);
    if (it != participants_.end()) participants_.erase(it);
}

// Copies the mixer's value into the matching participant and tells both its own watchers and the
// channel's. Speech is announced only when it flips, energy on every report.
void MChannel::SpeakerChanged(std::uint32_t session, const std::string& property,
                              const voice::VoiceMixer& mixer) {
    if (audio_ != ConnectionState::Connected) return;
    // Walks a copy, since the events raised below may change the list.
    for (auto& p : std::vector(participants_)) {
        if (p->session() != session || p->IsSelf()) continue;
        if (property == "SpeechDetected") {
            const bool v = mixer.SpeechDetected(session);
            if (v == p->speech) continue;
            p->speech = v;
        } else if (property == "AudioEnergy") {
            p->energy = mixer.AudioEnergy(session);
        } else {
            continue;
        }
        p->PropertyChanged.Raise(property);
        ParticipantValueUpdated.Raise(p, property);
    }
}

void MChannel::DropNow() {
    // Also stops a handler that calls back in while the drop is running; the outer call finishes
    // the work.
    if (dropping_ || channel_ == ConnectionState::Disconnected) {
        if (pending_) {
            pending_.reset();
        }
        return;
    }
    dropping_ = true;
    auto keep = shared_from_this();
    // Held back until the end, so that whoever waited for the join hears of it when everything is
    // already disconnected.
    auto done = pending_ ? std::move(pending_->done) : voice::Completion{};
    pending_.reset();
    // The sessions are noted first, others before our own, because Remove changes the list.
    std::vector<std::uint32_t> leaving;
    for (auto& p : participants_)
        if (!p->IsSelf()) leaving.push_back(p->session());
    for (auto& p : participants_)
        if (p->IsSelf()) leaving.push_back(p->session());
    for (auto s : leaving) Remove(s);
    for (auto [state, name] : {std::pair{&audio_, "AudioState"}, std::pair{&text_, "TextState"},
                               std::pair{&channel_, "ChannelState"}}) {
        if (*state == ConnectionState::Disconnected) continue;
        *state = ConnectionState::Disconnected;
        PropertyChanged.Raise(name);
    }
    // Reset without an event: a disconnected channel does not transmit, and ChannelState has just
    // told the watchers.
    lastTransmitting_ = false;
    dropping_ = false;
    if (done) done("connect cancelled");
}

// Shows Disconnecting at once and schedules the rest. Until the callback runs the participants
// stay listed, but Refresh no longer updates them.
void MChannel::Disconnect() {
    if (channel_ == ConnectionState::Disconnected || channel_ == ConnectionState::Disconnecting)
        return;
    channel_ = ConnectionState::Disconnecting;
    Later("ChannelState");
    std::weak_ptr<MChannel> w = weak_from_this();
    ctx_->Deliver([w] {
        auto s = w.lock();
        // A drop from elsewhere may have finished the job already, and the session could even be
        // joining again.
        if (!s || s->channel_ != ConnectionState::Disconnecting) return;
        // Leaving the match channel leaves the server's channel too, so the
        // others see the player go; the night channel is left with it.
        auto login = s->login_.lock();
        // Disconnecting a night session leaves the server side alone: the player may still belong
        // to the match channel that goes with it.
        if (!s->night_ && login && login->Ready()) {
            Connection& conn = *login->connection();
            const User* self = conn.FindUser(conn.Session());
            const auto id = s->ServerChannel(conn);
            const auto nightId =
                conn.FindChannel(kRootChannel, s->id_.name + std::string(kNightSuffix));
            // We go to the root only from this match channel or its night twin, so a player
            // already moved elsewhere is not pulled away.
            if (self && ((id && self->channel == *id) || (nightId && self->channel == *nightId)))
                conn.JoinChannel(kRootChannel);
        }
        s->DropNow();
    });
}

// Changes only this side's state and asks nothing of the server. The audio state decides whether
// MayTransmit lets the microphone through and whether speaker changes reach the participants.
void MChannel::BeginSetAudioConnected(bool connect, bool switchTransmission,
                                      voice::Completion done) {
    if (channel_ != ConnectionState::Connected) return Finish(std::move(done), "not connected");
    std::weak_ptr<MChannel> w = weak_from_this();
    ctx_->Deliver([w, connect, switchTransmission, done] {
        auto s = w.lock();
        if (!s) return;
        // Checked a second time because the channel may have closed between the call and this
        // callback.
        if (s->channel_ != ConnectionState::Connected) {
            if (done) done("not connected");
            return;
        }
        const auto target = connect ? ConnectionState::Connected : ConnectionState::Disconnected;
        if (s->audio_ != target) {
            s->audio_ = target;
            s->PropertyChanged.Raise("AudioState");
        }
        auto l = s->login_.lock();
        if (connect && switchTransmission && l) l->SetTransmissionToChannel(s->id_);
        // With text off as well nothing is left connected, so the whole channel goes; the
        // completion still reports success.
        if (!connect && s->text_ == ConnectionState::Disconnected) s->DropNow();
        if (done) done("");
    });
}

// Sends from a scheduled callback, where the connection and channels are looked up afresh, and
// reports one error text or an empty one.
void MChannel::BeginSendText(const std::string& message, const std::string& ns,
                             const std::string& body, voice::Completion done) {
    if (text_ != ConnectionState::Connected)
        return Finish(std::move(done), "text is not connected");
    std::weak_ptr<MChannel> w = weak_from_this();
    ctx_->Deliver([w, message, ns, body, done] {
        auto s = w.lock();
        if (!s) return;
        auto login = s->login_.lock();
        // Null when the login is gone or not ready; the test below turns that into an error before
        // conn is used.
        Connection* conn = login && login->Ready() ? login->connection() : nullptr;
        std::string error;
        std::vector<std::uint32_t> to;
        if (s->text_ != ConnectionState::Connected || !conn) {
            error = "text is not connected";
        } else {
            // For a match session "abc" with "abc_2" also connected, the list ends up holding both
            // server channels, and one message goes to the two.
            if (auto id = s->ServerChannel(*conn)) to.push_back(*id);
            // A night player's match text reaches the night channel too,
            // where the other night players are; the others' would be refused
            // there, and the server would then drop the whole message.
            if (!s->night_)
                if (auto n = login->Find(true, s->id_.name);
                    n && n->ChannelState() == ConnectionState::Connected)
                    if (auto nid = n->ServerChannel(*conn)) to.push_back(*nid);
            if (to.empty()) error = "the channel is gone from the server";
        }
        if (error.empty() && !conn->SendTextToChannels(to, EncodeChatText({message, ns, body})))
            error = "the voice server connection is down";
        // The server sends nobody their own message back: it goes into the
        // log here, as every other member sees it.
        if (error.empty())
            s->ReceiveText({s->Owner(), message, ns, body, s->ctx_->engine.clock().WallUtcMs()});
        // Called after the local log has the message, so a caller that looks there on success
        // finds it.
        if (done) done(error);
    });
}

// ---- service

MumbleVoiceService::MumbleVoiceService(engine::Engine& engine, VoiceBackEndConfig config)
    : shared_(std::make_shared<Shared>(Shared{engine, std::move(config)})) {}

// Clients hold their own reference to the shared part, so one that outlives the service keeps its
// configuration.
MumbleVoiceService::~MumbleVoiceService() = default;

// The client made last becomes the one that the statistics below report on.
std::unique_ptr<voice::VoiceClient> MumbleVoiceService::CreateClient() {
    return std::make_unique<MClient>(shared_->engine, shared_);
}

// Without a live client this and the two calls below give an empty list or zeros. Destroying the
// newest client does not bring an older one back into the reports.
std::vector<HeardSpeaker> MumbleVoiceService::Heard() const {
    return shared_->newest ? shared_->newest->HeardList() : std::vector<HeardSpeaker>{};
}

std::uint64_t MumbleVoiceService::FramesSent() const {
    return shared_->newest ? shared_->newest->FramesSent() : 0;
}

MumbleVoiceService::Traffic MumbleVoiceService::TrafficBytes() const {
    return shared_->newest ? shared_->newest->TrafficBytes() : Traffic{};
}

}  // namespace mumble
