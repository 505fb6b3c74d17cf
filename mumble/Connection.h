#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mumble/Wire.h"

// One client connection to the voice server: TLS over TCP, the login, the
// server's channels and users as it tells them, text and voice through the
// TCP tunnel, and the administrative requests the development server makes.
//
// Nothing blocks: Start opens a non-blocking attempt and Poll, called once a
// frame on the main thread with the caller's clock, carries the connect, the
// handshake, the login, the keep-alive and the receiving on. What happened is
// handed out as events from NextEvent, on the same thread.
namespace mumble {

struct Options {
    std::string host;  // an IPv4 address
    int port = 64738;
    std::string username;
    std::string password;             // never logged
    std::vector<std::string> tokens;  // access tokens; never logged
    // SHA-256 of the server's certificate (DER) in hex, colons and case
    // ignored. When given, the certificate must match it on any host; when
    // empty, only a server on a loopback address is taken on trust.
    std::string pinnedSha256;
    // An optional client certificate and key (PEM files).
    std::string certificateFile;
    std::string keyFile;
    // On the Poll clock: the connect, handshake and login together; the
    // keep-alive period; the silence after which the server is taken as gone.
    double connectSeconds = 10;
    double pingSeconds = 15;
    double silenceSeconds = 30;
};

// The permission bits of an access rule (grant and deny).
namespace perm {
constexpr std::uint32_t Write = 0x1;
constexpr std::uint32_t Traverse = 0x2;
constexpr std::uint32_t Enter = 0x4;
constexpr std::uint32_t Speak = 0x8;
constexpr std::uint32_t MuteDeafen = 0x10;
constexpr std::uint32_t Move = 0x20;
constexpr std::uint32_t MakeChannel = 0x40;
constexpr std::uint32_t LinkChannel = 0x80;
constexpr std::uint32_t Whisper = 0x100;
constexpr std::uint32_t TextMessage = 0x200;
constexpr std::uint32_t MakeTempChannel = 0x400;
constexpr std::uint32_t Kick = 0x10000;
constexpr std::uint32_t Ban = 0x20000;
constexpr std::uint32_t Register = 0x40000;
constexpr std::uint32_t SelfRegister = 0x80000;
}  // namespace perm

constexpr std::uint32_t kRootChannel = 0;

struct Channel {
    std::uint32_t id = 0;
    std::uint32_t parent = kRootChannel;  // the root is its own parent
    std::string name;
    std::string description;
    bool temporary = false;
    int position = 0;
};

struct User {
    std::uint32_t session = 0;
    std::string name;
    std::uint32_t channel = kRootChannel;
    std::optional<std::uint32_t> userId;  // registered accounts only
    bool mute = false, deaf = false, suppress = false;
    bool selfMute = false, selfDeaf = false;
    // The user's comment when the server sent it whole (it sends only a hash
    // of a long one); cut to kMaxCommentBytes.
    std::string comment;
};
constexpr std::size_t kMaxCommentBytes = 256;
// What the connection keeps of a server that tells too much: names cut to
// this, and no more users or channels than this (more are dropped).
constexpr std::size_t kMaxKeptNameBytes = 512;
constexpr std::size_t kMaxUsers = 5000;
constexpr std::size_t kMaxChannels = 5000;

// A channel's groups and access rules, as the ACL message replaces them.
struct AclGroup {
    std::string name;
    bool inherit = true;
    bool inheritable = true;
    std::vector<std::uint32_t> add;     // registered user ids
    std::vector<std::uint32_t> remove;  // inherited members taken out here
};
struct AclEntry {
    bool applyHere = true;
    bool applySubs = true;
    std::optional<std::uint32_t> userId;  // either a user id ...
    std::string group;                    // ... or a group ("all", "in", "~sub", "#token")
    std::uint32_t grant = 0;
    std::uint32_t deny = 0;
};
struct Acl {
    std::uint32_t channel = kRootChannel;
    bool inheritAcls = true;
    std::vector<AclGroup> groups;
    std::vector<AclEntry> entries;
};

struct Event {
    enum class Kind {
        Ready,           // logged in: Session() and the tree are known
        Rejected,        // the login was refused: code (reject type), text (reason)
        Lost,            // the connection failed or dropped: text (why)
        ChannelChanged,  // channel added or changed: channel
        ChannelRemoved,  // channel
        UserChanged,     // user added or changed: session
        UserRemoved,     // session, text (reason)
        Text,            // session (sender), toChannels, toSessions, text
        Voice,           // voice (voice.session is the speaker)
        Denied,          // a request was refused: code (deny type), text, channel, session
    };
    Kind kind = Kind::Lost;
    std::uint32_t channel = 0;
    std::uint32_t session = 0;
    int code = 0;
    std::string text;
    std::vector<std::uint32_t> toChannels;
    std::vector<std::uint32_t> toSessions;
    VoicePacket voice;
};

enum class State { Idle, Connecting, Handshaking, LoggingIn, Ready, Closed };

// Whether a server certificate with this fingerprint is taken on `host`
// (rules as Options::pinnedSha256 gives them); `why` says why not.
bool CertificateAccepted(const std::string& host, const std::string& pinnedSha256,
                         const std::string& fingerprint, std::string* why);

class Connection {
  public:
    explicit Connection(Options options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes any earlier connection and begins a new one. A failure, now or
    // later, comes out as a Lost event.
    void Start(double now);
    void Poll(double now);
    // Closes on the client's request: no Lost event follows.
    void Close();

    State GetState() const { return state_; }
    bool IsReady() const { return state_ == State::Ready; }
    std::optional<Event> NextEvent();

    // What the server has told; the session is 0 until Ready.
    std::uint32_t Session() const { return session_; }
    const std::map<std::uint32_t, Channel>& Channels() const { return channels_; }
    const std::map<std::uint32_t, User>& Users() const { return users_; }
    const User* FindUser(std::uint32_t session) const;
    std::optional<std::uint32_t> FindChannel(std::uint32_t parent, const std::string& name) const;
    // The server certificate's SHA-256 in lower-case hex, once the
    // handshake is done.
    const std::string& PeerFingerprint() const { return fingerprint_; }
    std::uint32_t ServerVersion() const { return serverVersion_; }

    // Requests. Each gives false when the connection is not logged in (or a
    // voice packet cannot be written), true once the message is on its way.
    bool CreateChannel(std::uint32_t parent, const std::string& name, bool temporary);
    bool RemoveChannel(std::uint32_t channel);
    bool JoinChannel(std::uint32_t channel);
    // Moves another user (needs the Move permission on both channels).
    bool MoveUser(std::uint32_t session, std::uint32_t channel);
    bool SetSelfMute(bool mute, bool deaf);
    // The local user's comment, which every other user is told.
    bool SetComment(const std::string& comment);
    // Presents a new list of access tokens after login: the server evaluates
    // its access rules again with them. Later logins of this connection
    // present them too. Never logged.
    bool SetTokens(const std::vector<std::string>& tokens);
    bool SendTextToChannel(std::uint32_t channel, const std::string& text);
    bool SendTextToUser(std::uint32_t session, const std::string& text);
    // One message to several channels at once (each gets it once).
    bool SendTextToChannels(const std::vector<std::uint32_t>& channels, const std::string& text);
    // One Opus frame; `session` is not sent.
    bool SendVoice(const VoicePacket& packet);
    // Sets up whisper target `id` (1 to 30): the users and/or the channel.
    bool SetVoiceTarget(std::uint8_t id, const std::vector<std::uint32_t>& sessions,
                        std::optional<std::uint32_t> channel, bool children);
    bool SetAcl(const Acl& acl);

    // Takes bytes as they came out of the TLS stream: the receive path, and
    // the tests and fuzz target without a socket. `now` is the Poll clock.
    void Receive(std::span<const std::uint8_t> bytes, double now);
    // Lets Receive dispatch without a server (tests, fuzzing): the state
    // becomes LoggingIn, as right after the handshake.
    void AssumeLoggingIn(double now);

    std::uint64_t PingsSent() const { return pingsSent_; }
    std::uint64_t Dropped() const { return dropped_; }
    // Bytes through the socket (TLS records included) since Start.
    std::uint64_t BytesSent() const { return bytesSent_; }
    std::uint64_t BytesReceived() const { return bytesReceived_; }

  private:
    struct Tls;

    // Transport (Connection.cpp).
    void Fail(const std::string& why);
    void Shut();
    void CarryConnect(double now);
    void CarryHandshake(double now);
    void CarrySession(double now);
    bool PumpIn(bool& eof);
    bool PumpOut();
    void SendLogin();
    bool SendRaw(MessageType type, const std::string& body);

    // Messages (Dispatch.cpp).
    void Dispatch(const MessageReader::Message& m);
    void Drop(std::uint16_t type, const char* why);
    void OnVersion(std::span<const std::uint8_t> body);
    void OnReject(std::span<const std::uint8_t> body);
    void OnServerSync(std::span<const std::uint8_t> body);
    void OnChannelState(std::span<const std::uint8_t> body);
    void OnChannelRemove(std::span<const std::uint8_t> body);
    void OnUserState(std::span<const std::uint8_t> body);
    void OnUserRemove(std::span<const std::uint8_t> body);
    void OnTextMessage(std::span<const std::uint8_t> body);
    void OnPermissionDenied(std::span<const std::uint8_t> body);
    void OnTunnel(std::span<const std::uint8_t> body);
    // Messages only checked for their form: those this client does not act on.
    void OnChecked(std::uint16_t type, std::span<const std::uint8_t> body);
    void Push(Event e) { events_.push_back(std::move(e)); }

    Options options_;
    State state_ = State::Idle;
    int fd_ = -1;
    std::unique_ptr<Tls> tls_;
    double startedAt_ = 0;
    double lastHeard_ = 0;
    double lastPing_ = 0;
    double now_ = 0;
    MessageReader reader_;
    std::vector<std::uint8_t> rawOut_;  // TLS records not yet taken by the socket
    std::deque<Event> events_;
    std::string fingerprint_;
    std::uint32_t serverVersion_ = 0;
    std::uint32_t session_ = 0;
    std::map<std::uint32_t, Channel> channels_;
    std::map<std::uint32_t, User> users_;
    std::uint64_t pingsSent_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t bytesReceived_ = 0;
};

}  // namespace mumble
