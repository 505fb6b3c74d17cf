// What the connection does with each message from the server, and the
// requests it sends. Every handler parses its body in full before it touches
// the model, so a malformed message changes nothing and is dropped with one
// log line.
#include "engine/Log.h"
#include "mumble/Connection.h"
#include "mumble/Mumble.pb.h"

namespace mumble {

namespace {

// Fills m from the body and returns false when the bytes do not decode. The handlers call it
// before they read or change anything, so on a false return they can simply leave.
template <typename M>
bool Parse(M& m, std::span<const std::uint8_t> body) {
    // The parser takes an int size; the reader never hands on more than 8 MiB.
    return m.ParseFromArray(body.data(), static_cast<int>(body.size()));
}

}  // namespace

// The result points into users_, so it holds only until that entry is erased; look the user up
// again after more messages have been handled. Null means the server has not announced the
// session, or has since removed it.
const User* Connection::FindUser(std::uint32_t session) const {
    const auto it = users_.find(session);
    return it == users_.end() ? nullptr : &it->second;
}

// Searches all known channels for an exact name directly under the given parent and returns the
// first match. Names are stored cut to kMaxKeptNameBytes, so a longer name asked for here finds
// nothing.
std::optional<std::uint32_t> Connection::FindChannel(std::uint32_t parent,
                                                     const std::string& name) const {
    // The root is skipped so that it can never be returned as a child, whatever its parent field
    // holds.
    for (const auto& [id, c] : channels_)
        if (id != kRootChannel && c.parent == parent && c.name == name) return id;
    return std::nullopt;
}

// One call may complete no message, one or several: the reader keeps the stream's state between
// calls, and the messages are handled in the order they arrived.
void Connection::Receive(std::span<const std::uint8_t> bytes, double now) {
    // Stored before dispatch because handlers take no time argument; OnServerSync reads it for its
    // ping.
    now_ = now;
    std::vector<MessageReader::Message> messages;
    reader_.Feed(bytes, messages);
    for (const auto& m : messages) {
        // A Reject or a failure ends the session; what followed it is moot.
        if (state_ != State::LoggingIn && state_ != State::Ready) return;
        Dispatch(m);
    }
}

// Returns nothing so that a handler can drop and leave in one statement. The type is only used to
// name the message in the log; handlers pass it as a plain number, such as 5 from OnServerSync or
// 9 from OnUserState.
void Connection::Drop(std::uint16_t type, const char* why) {
    ++dropped_;
    engine::Log("mumble: dropped {} message: {}", TypeName(type), why);
}

// The handlers get a view into m.body, not a copy. It is good only for the length of the call, so
// whatever they keep has to be copied out.
void Connection::Dispatch(const MessageReader::Message& m) {
    const std::span<const std::uint8_t> body(m.body);
    switch (static_cast<MessageType>(m.type)) {
        case MessageType::Version:
            return OnVersion(body);
        case MessageType::UDPTunnel:
            return OnTunnel(body);
        case MessageType::Reject:
            return OnReject(body);
        case MessageType::ServerSync:
            return OnServerSync(body);
        case MessageType::ChannelState:
            return OnChannelState(body);
        case MessageType::ChannelRemove:
            return OnChannelRemove(body);
        case MessageType::UserState:
            return OnUserState(body);
        case MessageType::UserRemove:
            return OnUserRemove(body);
        case MessageType::TextMessage:
            return OnTextMessage(body);
        case MessageType::PermissionDenied:
            return OnPermissionDenied(body);
        // Nothing in these messages is used. They are still parsed, so that malformed ones are
        // counted and logged like the rest.
        case MessageType::Ping:
        case MessageType::ACL:
        case MessageType::CryptSetup:
        case MessageType::CodecVersion:
        case MessageType::PermissionQuery:
        case MessageType::ServerConfig:
        case MessageType::SuggestConfig:
        case MessageType::UserStats:
            return OnChecked(m.type, body);
        default:
            return;  // a message a server sends no client, or one this client has no use for
    }
}

// Parses into a temporary and looks only at whether that worked. A type added to the group in
// Dispatch needs a case here too: the default leaves ok true, so its body would go unchecked.
void Connection::OnChecked(std::uint16_t type, std::span<const std::uint8_t> body) {
    bool ok = true;
    switch (static_cast<MessageType>(type)) {
        case MessageType::Ping:
            ok = qvmumble::Ping{}.ParseFromArray(body.data(), int(body.size()));
            break;
        case MessageType::ACL:
            ok = qvmumble::ACL{}.ParseFromArray(body.data(), int(body.size()));
            break;
        case MessageType::CryptSetup:
            ok = qvmumble::CryptSetup{}.ParseFromArray(body.data(), int(body.size()));
            break;
        case MessageType::CodecVersion:
            ok = qvmumble::CodecVersion{}.ParseFromArray(body.data(), int(body.size()));
            break;
        case MessageType::PermissionQuery:
            ok = qvmumble::PermissionQuery{}.ParseFromArray(body.data(), int(body.size()));
            break;
        case MessageType::ServerConfig:
            ok = qvmumble::ServerConfig{}.ParseFromArray(body.data(), int(body.size()));
            break;
        case MessageType::SuggestConfig:
            ok = qvmumble::SuggestConfig{}.ParseFromArray(body.data(), int(body.size()));
            break;
        case MessageType::UserStats:
            ok = qvmumble::UserStats{}.ParseFromArray(body.data(), int(body.size()));
            break;
        default:
            break;
    }
    if (!ok) Drop(type, "malformed");
}

void Connection::OnVersion(std::span<const std::uint8_t> body) {
    qvmumble::Version v;
    if (!Parse(v, body)) return Drop(0, "malformed");
    serverVersion_ = v.version();
}

void Connection::OnReject(std::span<const std::uint8_t> body) {
    qvmumble::Reject r;
    // A failed parse can leave some fields filled. Clearing them means the log line and the event
    // carry defaults and an empty reason, not half a message.
    if (!Parse(r, body)) r.Clear();  // refused all the same
    engine::Log("mumble: login to {}:{} refused (type {}): {}", options_.host, options_.port,
                static_cast<int>(r.type()), r.reason());
    Shut();
    // Set after Shut, so Closed is the state that stands. It also makes the loop in Receive return
    // before the next message.
    state_ = State::Closed;
    Event e;
    e.kind = Event::Kind::Rejected;
    e.code = r.type();
    e.text = r.reason();
    Push(std::move(e));
}

// Completes the login: LoggingIn becomes Ready here, and only with a session id. A second one is
// dropped, so session_ cannot change under requests that already use it.
void Connection::OnServerSync(std::span<const std::uint8_t> body) {
    qvmumble::ServerSync s;
    if (!Parse(s, body)) return Drop(5, "malformed");
    if (!s.has_session()) return Drop(5, "no session");
    if (state_ == State::Ready) return Drop(5, "already logged in");
    // The id is in place before the state turns Ready, because SetSelfMute, SetComment and
    // JoinChannel address the local user by it as soon as they are let through.
    session_ = s.session();
    state_ = State::Ready;
    // This client has no datagram path: the tunnel carries its voice both ways.
    const auto ping = EncodeVoicePing(static_cast<std::int64_t>(now_ * 1000));
    // The ping carries now_ as whole milliseconds: 12.5 seconds goes out as 12500.
    SendRaw(MessageType::UDPTunnel, std::string(ping.begin(), ping.end()));
    // The state is read again after the send, so the login is announced only if the connection is
    // still up.
    if (state_ != State::Ready) return;
    engine::Log("mumble: logged in to {}:{} as session {}", options_.host, options_.port, session_);
    Event e;
    e.kind = Event::Kind::Ready;
    e.session = session_;
    Push(std::move(e));
}

// Serves both a new channel and a change to a known one. Only fields present in the message are
// written, so an update that carries just a name leaves the parent and position as they were.
void Connection::OnChannelState(std::span<const std::uint8_t> body) {
    qvmumble::ChannelState s;
    if (!Parse(s, body)) return Drop(7, "malformed");
    if (!s.has_channel_id()) return Drop(7, "no channel id");
    // The limit stops new ids only. With the table full, a channel already in it is still updated.
    if (channels_.size() >= kMaxChannels && !channels_.count(s.channel_id()))
        return Drop(7, "too many channels");
    // Creates the entry on first sight. All checks must stay above this line, or a refused message
    // would leave an empty channel behind.
    Channel& c = channels_[s.channel_id()];
    c.id = s.channel_id();
    if (s.has_parent()) c.parent = s.parent();
    if (s.has_name()) c.name = s.name().substr(0, kMaxKeptNameBytes);
    if (s.has_description()) c.description = s.description().substr(0, kMaxKeptNameBytes);
    if (s.has_temporary()) c.temporary = s.temporary();
    if (s.has_position()) c.position = s.position();
    Event e;
    e.kind = Event::Kind::ChannelChanged;
    // The event carries just the id; the listener reads the details from the model, which is
    // already up to date.
    e.channel = c.id;
    Push(std::move(e));
}

void Connection::OnChannelRemove(std::span<const std::uint8_t> body) {
    qvmumble::ChannelRemove r;
    if (!Parse(r, body)) return Drop(6, "malformed");
    // erase returns how many entries went, so 0 means the id was unknown. Users are not touched:
    // their channel changes only with a later UserState.
    if (channels_.erase(r.channel_id()) == 0) return Drop(6, "no such channel");
    Event e;
    e.kind = Event::Kind::ChannelRemoved;
    e.channel = r.channel_id();
    Push(std::move(e));
}

// Merges like OnChannelState: absent fields keep their value. A message with only self_mute set
// changes that flag and nothing else about the user.
void Connection::OnUserState(std::span<const std::uint8_t> body) {
    qvmumble::UserState s;
    if (!Parse(s, body)) return Drop(9, "malformed");
    if (!s.has_session()) return Drop(9, "no session");
    // As with channels, a full table refuses new sessions but still takes changes to known ones.
    if (users_.size() >= kMaxUsers && !users_.count(s.session())) return Drop(9, "too many users");
    User& u = users_[s.session()];
    u.session = s.session();
    if (s.has_name()) u.name = s.name().substr(0, kMaxKeptNameBytes);
    if (s.has_channel_id()) u.channel = s.channel_id();
    if (s.has_user_id()) u.userId = s.user_id();
    if (s.has_mute()) u.mute = s.mute();
    if (s.has_deaf()) u.deaf = s.deaf();
    if (s.has_suppress()) u.suppress = s.suppress();
    if (s.has_self_mute()) u.selfMute = s.self_mute();
    if (s.has_self_deaf()) u.selfDeaf = s.self_deaf();
    // Comments have a limit of their own, apart from the one for names.
    if (s.has_comment()) u.comment = s.comment().substr(0, kMaxCommentBytes);
    Event e;
    e.kind = Event::Kind::UserChanged;
    e.session = u.session;
    Push(std::move(e));
}

void Connection::OnUserRemove(std::span<const std::uint8_t> body) {
    qvmumble::UserRemove r;
    if (!Parse(r, body)) return Drop(8, "malformed");
    // The user is already out of the model when the event is read, so FindUser gives null for that
    // session by then.
    if (users_.erase(r.session()) == 0) return Drop(8, "no such user");
    Event e;
    e.kind = Event::Kind::UserRemoved;
    e.session = r.session();
    e.text = r.reason();
    Push(std::move(e));
}

// The message uses sessions in two roles: actor is the sender and becomes e.session, while the
// repeated session field lists recipients and becomes toSessions. The sender is not looked up
// here; that is left to whoever reads the event.
void Connection::OnTextMessage(std::span<const std::uint8_t> body) {
    qvmumble::TextMessage t;
    if (!Parse(t, body)) return Drop(11, "malformed");
    Event e;
    e.kind = Event::Kind::Text;
    e.session = t.actor();
    e.text = t.message();
    e.toChannels.assign(t.channel_id().begin(), t.channel_id().end());
    e.toSessions.assign(t.session().begin(), t.session().end());
    Push(std::move(e));
}

// Passes the refusal on without tying it to a request, and leaves the model alone. Fields the
// server left out arrive as their defaults.
void Connection::OnPermissionDenied(std::span<const std::uint8_t> body) {
    qvmumble::PermissionDenied d;
    if (!Parse(d, body)) return Drop(12, "malformed");
    engine::Log("mumble: request refused by the server (type {}, permission {:#x}): {}",
                static_cast<int>(d.type()), d.permission(), d.reason());
    Event e;
    e.kind = Event::Kind::Denied;
    e.code = d.type();
    e.text = d.reason();
    e.channel = d.channel_id();
    e.session = d.session();
    Push(std::move(e));
}

void Connection::OnTunnel(std::span<const std::uint8_t> body) {
    // An answer to our voice ping carries nothing we use.
    if (!body.empty() && (body[0] >> 5) == static_cast<int>(VoiceCodec::Ping)) return;
    std::string why;
    auto packet = DecodeVoice(body, Direction::FromServer, &why);
    if (!packet) return Drop(1, why.c_str());
    Event e;
    e.kind = Event::Kind::Voice;
    // Read before the packet is moved into the event on the next line.
    e.session = packet->session;
    e.voice = std::move(*packet);
    Push(std::move(e));
}

// ---- requests

bool Connection::CreateChannel(std::uint32_t parent, const std::string& name, bool temporary) {
    // True from this and the requests below means the message was handed over, not that the server
    // agreed. The model changes only when the server sends the new state back, and a refusal comes
    // as PermissionDenied.
    if (state_ != State::Ready) return false;
    qvmumble::ChannelState s;
    s.set_parent(parent);
    s.set_name(name);
    s.set_temporary(temporary);
    return SendRaw(MessageType::ChannelState, s.SerializeAsString());
}

bool Connection::RemoveChannel(std::uint32_t channel) {
    if (state_ != State::Ready) return false;
    qvmumble::ChannelRemove r;
    r.set_channel_id(channel);
    return SendRaw(MessageType::ChannelRemove, r.SerializeAsString());
}

bool Connection::JoinChannel(std::uint32_t channel) {
    // Needs no state check of its own, since MoveUser makes it before anything is sent.
    return MoveUser(session_, channel);
}

bool Connection::MoveUser(std::uint32_t session, std::uint32_t channel) {
    if (state_ != State::Ready) return false;
    qvmumble::UserState s;
    s.set_session(session);
    s.set_channel_id(channel);
    return SendRaw(MessageType::UserState, s.SerializeAsString());
}

bool Connection::SetSelfMute(bool mute, bool deaf) {
    if (state_ != State::Ready) return false;
    qvmumble::UserState s;
    s.set_session(session_);
    // Being deaf implies being mute: mute false with deaf true is sent as both true.
    s.set_self_mute(mute || deaf);
    s.set_self_deaf(deaf);
    return SendRaw(MessageType::UserState, s.SerializeAsString());
}

bool Connection::SetComment(const std::string& comment) {
    if (state_ != State::Ready) return false;
    qvmumble::UserState s;
    s.set_session(session_);
    s.set_comment(comment);
    return SendRaw(MessageType::UserState, s.SerializeAsString());
}

bool Connection::SetTokens(const std::vector<std::string>& tokens) {
    // Kept before the state check, so the list is remembered even when the call returns false.
    options_.tokens = tokens;
    if (state_ != State::Ready) return false;
    // A second Authenticate after the login carries only the tokens: the
    // server takes it as the new list and forgets what it had judged with
    // the old one.
    qvmumble::Authenticate a;
    for (const auto& t : tokens) a.add_tokens(t);
    a.set_opus(true);
    return SendRaw(MessageType::Authenticate, a.SerializeAsString());
}

bool Connection::SendTextToChannel(std::uint32_t channel, const std::string& text) {
    if (state_ != State::Ready) return false;
    qvmumble::TextMessage t;
    t.add_channel_id(channel);
    t.set_message(text);
    return SendRaw(MessageType::TextMessage, t.SerializeAsString());
}

bool Connection::SendTextToChannels(const std::vector<std::uint32_t>& channels,
                                    const std::string& text) {
    // An empty list is refused because the message would name no recipient.
    if (state_ != State::Ready || channels.empty()) return false;
    qvmumble::TextMessage t;
    // All channels go into one message, so the server judges and delivers it as a whole.
    for (auto c : channels) t.add_channel_id(c);
    t.set_message(text);
    return SendRaw(MessageType::TextMessage, t.SerializeAsString());
}

bool Connection::SendTextToUser(std::uint32_t session, const std::string& text) {
    if (state_ != State::Ready) return false;
    qvmumble::TextMessage t;
    t.add_session(session);
    t.set_message(text);
    return SendRaw(MessageType::TextMessage, t.SerializeAsString());
}

bool Connection::SendVoice(const VoicePacket& packet) {
    if (state_ != State::Ready) return false;
    const auto bytes = EncodeVoice(packet, Direction::ToServer);
    // A packet that cannot be encoded is given up here and nothing is sent.
    if (!bytes) return false;
    return SendRaw(MessageType::UDPTunnel, std::string(bytes->begin(), bytes->end()));
}

// Registers a whisper target under an id. Mumble reserves 0 for normal talking and 31 for
// loopback, which leaves 1 to 30.
bool Connection::SetVoiceTarget(std::uint8_t id, const std::vector<std::uint32_t>& sessions,
                                std::optional<std::uint32_t> channel, bool children) {
    if (state_ != State::Ready || id < 1 || id > 30) return false;
    qvmumble::VoiceTarget v;
    v.set_id(id);
    // Users share one target entry and the channel gets a second. Sessions 4 and 9 with channel 2
    // make two entries; with neither given, the id goes out with no targets.
    if (!sessions.empty()) {
        auto* t = v.add_targets();
        for (auto s : sessions) t->add_session(s);
    }
    if (channel) {
        auto* t = v.add_targets();
        t->set_channel_id(*channel);
        t->set_children(children);
    }
    return SendRaw(MessageType::VoiceTarget, v.SerializeAsString());
}

// Sends the channel's whole list of groups and rules; query is false because this sets the list
// and does not ask for it.
bool Connection::SetAcl(const Acl& acl) {
    if (state_ != State::Ready) return false;
    qvmumble::ACL m;
    m.set_channel_id(acl.channel);
    m.set_inherit_acls(acl.inheritAcls);
    m.set_query(false);
    for (const auto& g : acl.groups) {
        auto* pg = m.add_groups();
        pg->set_name(g.name);
        // Marks the group as the channel's own, not one taken over from a parent; the rules below
        // are marked the same way.
        pg->set_inherited(false);
        pg->set_inherit(g.inherit);
        pg->set_inheritable(g.inheritable);
        for (auto id : g.add) pg->add_add(id);
        for (auto id : g.remove) pg->add_remove(id);
    }
    for (const auto& a : acl.entries) {
        auto* pa = m.add_acls();
        pa->set_apply_here(a.applyHere);
        pa->set_apply_subs(a.applySubs);
        pa->set_inherited(false);
        // A rule applies to one user or to a group. When a user id is given, the group name is not
        // sent.
        if (a.userId) {
            pa->set_user_id(*a.userId);
        } else {
            pa->set_group(a.group);
        }
        pa->set_grant(a.grant);
        pa->set_deny(a.deny);
    }
    return SendRaw(MessageType::ACL, m.SerializeAsString());
}

}  // namespace mumble
