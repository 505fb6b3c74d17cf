#include "session/ServerLink.h"

#include <exception>
#include <optional>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/Define.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {
constexpr double kAliveSeconds = 10.0;
}  // namespace

ServerLink::ServerLink(engine::Engine& engine, std::string host, int port)
    : ServerIP(std::move(host)), ServerPort(port), engine_(engine) {
    lastAliveCheck = engine_.clock().Time();
}

ServerLink::~ServerLink() {
    Quit();
    ServerGame.reset();
    ServerLobby.reset();
}

void ServerLink::SetHandler(uint8_t category, Handler handler) {
    handlers_[category] = std::move(handler);
}

void ServerLink::KeepAlive() {
    const double now = engine_.clock().Time();
    if (now - lastAliveCheck <= kAliveSeconds) return;
    FPacket alive(1);
    alive.AddByte(Define::FT_ALIVETIMER);
    if (ServerLobby && ServerLobby->IsConnected()) ServerLobby->Send(alive);
    if (ServerGame && ServerGame->IsConnected()) ServerGame->Send(alive);
    lastAliveCheck = now;
}

void ServerLink::Dispatch() {
    std::optional<FPacket> msg = PacketQueue.TryDequeue();
    if (!msg) return;
    FPacket& p = *msg;
    int category = -1;
    try {
        category = p.ReadByte();
        const Handler& h = handlers_[static_cast<uint8_t>(category)];
        // The one place where unknown categories end: taken off, ignored.
        if (!h) return;
        h(p);
    } catch (const std::exception& e) {
        // Only this message is lost; nothing is rolled back.
        const auto& bytes = p.Packet;
        const std::string sub = bytes.size() > 1 ? std::to_string(bytes[1]) : "none";
        engine::Log("dropped message category {} sub-code {} ({} bytes): failed on '{}'",
                    category < 0 ? std::string("none") : std::to_string(category), sub,
                    bytes.size(), e.what());
    }
}

FTServerCore::FSocket& ServerLink::Lobby() {
    if (!ServerLobby)
        ServerLobby = std::make_unique<FTServerCore::FSocket>(ServerIP, ServerPort, PacketQueue,
                                                              disconnected);
    return *ServerLobby;
}

FTServerCore::FSocket& ServerLink::NewGame(const std::string& host, int port) {
    if (ServerLobby) ServerLobby->Disconnect();
    if (ServerGame) ServerGame->Disconnect();
    ServerGame = std::make_unique<FTServerCore::FSocket>(host, port, PacketQueue, disconnected);
    return *ServerGame;
}

void ServerLink::SendLobby(const FPacket& p) {
    if (ServerLobby) ServerLobby->Send(p);
}

void ServerLink::SendGame(const FPacket& p) {
    if (ServerGame) ServerGame->Send(p);
}

void ServerLink::Quit() {
    if (ServerLobby) ServerLobby->Disconnect();
    if (ServerGame) ServerGame->Disconnect();
}
