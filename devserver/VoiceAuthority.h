#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mumble/Connection.h"

namespace devserver {

// One player of a room as the voice server's rules see it. The tokens are
// made from the player's account secret: never logged.
struct VoiceMember {
    std::string name;        // the name its voice client signs in with: nick and seat digit
    std::string matchToken;  // lets it into the match channel
    std::string nightToken;  // lets it into the night channel, when `night`
    bool night = false;      // plays a role of the night channel
    bool operator==(const VoiceMember&) const = default;
};

// A client of the server's own that may sit in a room's match channel and
// read what is written there (the chat recorder), never in its night
// channel. The token is a secret: never logged.
struct VoiceListener {
    std::string name;
    std::string token;
    bool operator==(const VoiceListener&) const = default;
};

// Where the voice server is and how to log in as its administrator; nothing
// when none runs.
struct VoiceEndpoint {
    std::string host;
    int port = 0;
    std::string password;  // SuperUser's; never logged
};

struct VoiceAuthorityOptions {
    // Asked before every attempt, so a voice server started again (on another
    // port, under a new password) is found.
    std::function<std::optional<VoiceEndpoint>()> endpoint;
    std::function<void(const std::string&)> log;
    // Every channel of a room is this prefix and the room code; a channel
    // under the root with the prefix and no open room is a leftover and goes.
    std::string prefix = "qv-";
    // Real seconds between attempts: doubled after each failure up to the
    // most, back to the least after a login.
    double retryMinSeconds = 1;
    double retryMaxSeconds = 30;
    // Seconds on the Poll clock for the connect and login.
    double connectSeconds = 10;
};

// The development server as the voice server's authority: one administrative
// connection that closes every channel from birth, makes each room's match
// and night channels, and lets in only the tokens of the players the room
// names, the night channel only those of the night roles.
//
// The server tells it what each room should look like (SetRoom, CloseRoom);
// Poll carries that to the voice server when it can. What a room still needs
// done is kept as a few flags per channel, the latest membership winning, so
// nothing queues up without bound while the voice server is away, and a room
// that closes takes its pending work with it. Nothing blocks: the game goes
// on without voice while the voice server is down.
class VoiceAuthority {
  public:
    explicit VoiceAuthority(VoiceAuthorityOptions options);
    ~VoiceAuthority();
    VoiceAuthority(const VoiceAuthority&) = delete;
    VoiceAuthority& operator=(const VoiceAuthority&) = delete;

    // `channel` is the match channel's name; the night channel is it and "_2".
    // Cheap when nothing changed, so the server may call it every turn.
    void SetRoom(int room, const std::string& channel, const std::vector<VoiceMember>& members,
                 const VoiceListener& listener = {});
    void CloseRoom(int room);
    // Once every turn of the server's loop, on its clock in seconds.
    void Poll(double now);

    bool Ready() const;
    // The channel ids the voice server gave a room, once known (tests).
    std::optional<std::uint32_t> MatchChannel(int room) const;
    std::optional<std::uint32_t> NightChannel(int room) const;
    // The requests a room still has waiting (tests): channels to make or
    // rules to send.
    std::size_t Pending(int room) const;
    std::uint64_t Logins() const { return logins_; }
    std::uint64_t Attempts() const { return attempts_; }

  private:
    struct Chan {
        std::string name;
        std::optional<std::uint32_t> id;
        bool createAsked = false;  // asked of this connection; the id is on its way
        bool aclDue = true;        // its rules must be sent again
        bool evictDue = false;     // someone lost its place: who is no longer allowed goes
    };
    struct RoomState {
        std::vector<VoiceMember> members;
        VoiceListener listener;
        Chan match, night;
    };

    void Attempt(double now);
    void OnReady();
    void OnLost(const std::string& why, bool refused, double now);
    void OnChannel(std::uint32_t id);
    void OnChannelRemoved(std::uint32_t id);
    void SetRootAcl();
    void Carry(RoomState& r);
    void SendAcl(const RoomState& r, bool night);
    void Evict(const RoomState& r, bool night);
    // The open room owning a channel of this name, and which of its channels.
    RoomState* Owner(const std::string& name, bool& night);
    void Log(const std::string& line) const;

    VoiceAuthorityOptions opt_;
    std::unique_ptr<mumble::Connection> conn_;
    std::map<int, RoomState> rooms_;
    double nextAttempt_ = 0;  // on the Poll clock
    double retry_ = 0;
    bool started_ = false;        // an attempt is under way or logged in
    bool wasReady_ = false;       // the connection that ended had logged in
    bool failureLogged_ = false;  // a failure was logged since the last login
    std::uint64_t logins_ = 0, attempts_ = 0;
};

}  // namespace devserver
