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

namespace engine {
class Engine;
}

// The client's link to the servers: the lobby and game connections, the
// receive queue they share, the lost-connection flag their receive threads
// raise, the keep-alive and the table of message handlers by category.
class ServerLink {
  public:
    using FPacket = FTServerCore::FPacket;
    using Handler = std::function<void(FPacket&)>;

    ServerLink(engine::Engine& engine, std::string host, int port);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Installs the handler of a message category (the first byte of a
    // message); an empty function removes it. Messages of a category without
    // a handler are taken off the queue and ignored.
    void SetHandler(uint8_t category, Handler handler);
    bool HasHandler(uint8_t category) const { return static_cast<bool>(handlers_[category]); }

    // Every 10 s of frame time, one FT_ALIVETIMER on each working connection.
    void KeepAlive();
    // Takes at most one message off the queue and hands it to its category's
    // handler; a message that fails is logged and dropped, nothing else.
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
    engine::Engine& engine_;
    std::array<Handler, 256> handlers_{};
};
