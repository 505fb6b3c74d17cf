#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/VoiceHost.h"

namespace devserver {

class Store;
class Catalogue;

// The key the desktop test advertisement signs with unless told otherwise;
// for a machine of one's own only.
inline constexpr const char* kDevelopmentAdsKey = "quorvix-development-ads-key";
inline constexpr const char* kAdsVerifyKeyVariable = "QUORVIX_ADS_VERIFY_KEY";

struct Options {
    int port = 11867;        // lobby; 0 picks a free port
    int gameServers = 2;     // game-server ports after the lobby's (free ports when port is 0)
    std::string db;          // SQLite file, or ":memory:"
    int bots = 9;            // bots per room at most
    double speed = 1.0;      // countdowns and waits are divided by this
    std::uint64_t seed = 0;  // seeds every room's random source (room n uses seed + n)
    int newsPort = -1;       // -1: no news server; 0: a free port
    std::string content;     // the client's content folder
    // Connections are capped on every port together, per kind of port (the
    // game ports count together) and per remote address; one kind filling up
    // never locks players out of another.
    int maxConnections = 1024;
    int maxLobbyConnections = 256;
    int maxGameConnections = 512;
    int maxNewsConnections = 64;
    int maxConnectionsPerAddress = 128;
    // Real seconds, not shortened by --speed: a connection that has not sent
    // one whole message this long after it opened is closed, and so is one
    // that has been silent for idleSeconds since (the client sends a
    // keep-alive every 10 s; a news request must be complete by the first).
    double firstMessageSeconds = 5.0;
    double idleSeconds = 45.0;
    std::size_t maxOutBuffer = 1 << 20;  // bytes queued for a slow reader before it is dropped
    // Threads beside the loop that make a busy turn's reads and writes in
    // parallel (devserver/IoPool.h); 0: the loop makes them all.
    int ioThreads = 4;
    int maxMessagesPerSecond = 200;  // beyond this a connection's messages are dropped
    double botWaitSeconds = 5.0;     // a room waits this long for people before bots sit down
    // A custom room waits for the friends its creator invited: bots sit down
    // only after this many real seconds (--speed does not shorten a walk to
    // the phone). Each account may hold this many custom rooms open at once.
    double customBotWaitSeconds = 180.0;
    int maxCustomRoomsPerAccount = 2;
    // Accounts that count as moderators for this run, as "NICK" (every
    // account of that nick) or "NICK#N" (the one with nick queue N).
    std::vector<std::string> moderators;
    // The key the advertising back end signs its callbacks with; empty: the
    // environment's kAdsVerifyKeyVariable, or else the development key.
    std::string adsVerifyKey;
    // The voice server to run beside the lobby; none: no voice (what tests of
    // the lobby and the matches want). One that does not come up is logged in
    // one line and the server runs without it.
    std::optional<VoiceHostOptions> voice;
    // Where log lines go; default standard error.
    std::function<void(const std::string&)> log;
    // Monotonic milliseconds; default the steady clock.
    std::function<std::int64_t()> clockMs;
    // Wall-clock milliseconds since 1970 (UTC), for the daily and weekly
    // resets; default the system clock.
    std::function<std::int64_t()> wallClockMs;
};

// The development lobby, game servers and news server on 127.0.0.1. One
// thread runs a poll loop over every socket; nothing is shared with other
// threads except through WithStore, which takes the same lock the loop holds
// while it handles events.
class Server {
  public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds every port, opens the database and starts the loop. False with
    // Error() set when something could not be opened.
    bool Start();
    // Closes every socket, joins the loop thread and closes the database.
    void Stop();
    const std::string& Error() const;

    int Port() const;
    int GamePort(int index) const;
    int NewsPort() const;
    // Where a rewarded advertisement's verification goes, on the news port
    // (empty without a news server).
    std::string AdsVerifyUrl() const;
    // The voice server while it runs, for its address and its administrative
    // password; null without one, or once it has died.
    const VoiceHost* Voice() const;
    // Why the voice server is not running, or "".
    std::string VoiceError() const;

    // Runs `f` on the store while the loop is held still.
    void WithStore(const std::function<void(Store&)>& f);
    const Catalogue& GetCatalogue() const;
    // Counters for tests and the log.
    std::size_t Connections() const;
    std::size_t Rooms() const;  // rooms open now, of every kind
    std::uint64_t MatchesFinished() const;
    std::uint64_t MessagesDropped() const;
    std::uint64_t KeepAlives() const;  // keep-alive messages received

    struct Impl;

  private:
    void StartVoice();
    std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
