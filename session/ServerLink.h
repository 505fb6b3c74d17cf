#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/FPacket.h"
#include "net/FSocket.h"
#include "net/PacketQueue.h"
#include "protocol/Table.h"

namespace engine {
class Engine;
}

// The client's link to the servers: the lobby and game connections, the
// receive queue they share, the lost-connection flag their receive threads
// raise, the keep-alive and the table of message handlers by category.
//
// Nothing waits without a deadline on the frame clock: Poll carries the
// connection attempts on (each has FSocket::kConnectSeconds), and a request
// the client cannot go on without (a sign-in, registration or social sign-in,
// a room request, the opening message to a game server) gives its
// connection kAnswerSeconds, counted from when it works, to answer with a
// message of the reply's category; a connection that stays silent is
// abandoned, which the client handles as a lost connection.
//
// Dispatch is the one place where a message that fails to read ends: it
// writes the one line that names category, sub-code and field
// ("dropped lobby message 5: failed on 'cultLevel'") and goes on with the
// next message on the next frame.
class ServerLink {
  public:
    using FPacket = FTServerCore::FPacket;
    // A category that reads its sub-code itself, the cursor after the
    // category byte; whatever it throws drops the message.
    using Handler = std::function<void(FPacket&)>;
    // A category read through a sub-code table: it says what became of the
    // message, and Dispatch writes the line of a dropped one.
    using TableHandler = std::function<protocol::Outcome(FPacket&)>;

    ServerLink(engine::Engine& engine, std::string host, int port);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Installs the handler of a message category (the first byte of a
    // message); an empty function removes it. Messages of a category without
    // a handler are taken off the queue and ignored.
    void SetHandler(uint8_t category, Handler handler);
    // Installs a category whose sub-codes go through `table` with `ctx`; the
    // table names the category in drop lines and should leave them to
    // Dispatch (see LinkTable). Both must outlive this link or the next
    // SetHandler of the category.
    template <typename Context>
    void SetTable(uint8_t category, const protocol::Table<Context>& table, Context& ctx) {
        entries_[category] = {table.category(),
                              [&table, &ctx](FPacket& p) { return table.Dispatch(ctx, p); }};
    }
    bool HasHandler(uint8_t category) const { return static_cast<bool>(entries_[category].read); }

    static constexpr double kAnswerSeconds = 15.0;

    // Carries the connection attempts on and abandons a connection whose
    // answer is overdue. Once a frame, before the lost connection is handled.
    void Poll();
    // What the client waits for, if anything: "sign-in", "room request",
    // "game sign-in" (for tests and the log).
    const char* Awaiting() const { return wait_.what; }
    // Forgets the answer waited for (a loss has been handled).
    void StopWaiting() { wait_ = {}; }
    // After a sign-in the lobby sends the profile and ends with LOBBY_DONE,
    // which takes the loading screen away: that end is waited for too.
    void AwaitLobbyDone();
    // Takes off what a lost connection left in the queue, but for the server
    // notices: a notice sent just before the server closed (a ban, say) is
    // still shown. Gives the number taken off.
    std::size_t DropLeftovers(const FTServerCore::FSocket& lost);

    // Every 10 s of frame time, one FT_ALIVETIMER on each working connection.
    void KeepAlive();
    // Takes at most one message off the queue and hands it to its category's
    // handler; a message that fails is logged and dropped, nothing else, and
    // an unknown category or sub-code is taken off and ignored.
    void Dispatch();

    // Creates the lobby connection object when there is none yet.
    FTServerCore::FSocket& Lobby();
    // Leaves both servers and opens a game-server connection (not yet connected).
    FTServerCore::FSocket& NewGame(const std::string& host, int port);
    // Sends on the lobby (game) connection when it exists (a connection that
    // is down drops the message).
    void SendLobby(const FPacket& p);
    void SendGame(const FPacket& p);
    // Closes the lobby connection, then the game connection.
    void Quit();

    // The queue and the flag are declared before the sockets: the receive
    // threads write into them until the sockets are gone.
    std::string ServerIP;
    int ServerPort;
    FTServerCore::PacketQueue PacketQueue;
    std::atomic<bool> disconnected{false};
    double lastAliveCheck = 0;  // frame time (seconds) of the last keep-alive
    std::unique_ptr<FTServerCore::FSocket> ServerLobby;
    std::unique_ptr<FTServerCore::FSocket> ServerGame;

  private:
    struct Entry {
        std::string name;  // the category in drop lines: "lobby", "game"
        TableHandler read;
    };

    // A request that needs an answer, of `category`, on `socket`.
    struct Wait {
        const char* what = nullptr;
        FTServerCore::FSocket* socket = nullptr;
        std::uint8_t category = 0;
        double since = 0;
        int sub = -1;  // any message of the category, or only this one  // frame time the
                       // connection last worked without answering
    };
    void Watch(FTServerCore::FSocket& socket, bool game);
    void Sent(FTServerCore::FSocket& socket, bool game, const FPacket& p);

    engine::Engine& engine_;
    std::array<Entry, 256> entries_{};
    Wait wait_;
};

// A table for ServerLink::SetTable: its own sink stays quiet, since the link
// writes the one line of a dropped message.
template <typename Context>
protocol::Table<Context> LinkTable(const char* category) {
    protocol::Table<Context> t(category);
    t.SetSink([](Context&, std::string_view, const protocol::Outcome&) {});
    return t;
}
