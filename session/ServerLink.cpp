/*
 * Carries the traffic of up to two sockets, lobby and game, and hands each received message to the
 * handler stored under its first byte. Both sockets fill one queue, from which Dispatch takes a
 * single message per call. Sends are reported back through onSend to Sent, which notes in wait_
 * the requests that need an answer. Dispatch clears that note when a matching message comes off
 * the queue; Poll abandons the socket when none comes in time. There is one wait_, so a newer
 * awaited request replaces an older one.
 */
#include "session/ServerLink.h"

#include <exception>
#include <optional>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/KeepAlive.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {
// KeepAlive needs more than this to have passed: at exactly 10.0 s nothing is sent yet.
constexpr double kAliveSeconds = 10.0;

// The name of a category in drop lines, for the handlers that read
// themselves; tables name their own.
std::string CategoryName(std::uint8_t category) {
    switch (category) {
        case Define::FT_LOGIN:
            return "login";
        case Define::FT_LOBBY:
            return "lobby";
        case Define::FT_NOTICE:
            return "notice";
        case Define::FT_ROOM:
            return "room";
        case Define::FT_GAME:
            return "game";
        case Define::FT_SHOP:
            return "shop";
        case Define::FT_FRIEND:
            return "friend";
        default:
            return "category " + std::to_string(category);
    }
}
}  // namespace

ServerLink::ServerLink(engine::Engine& engine, std::string host, int port)
    : ServerIP(std::move(host)), ServerPort(port), engine_(engine) {
    // Counting starts at construction, so the first call of KeepAlive does not send at once.
    lastAliveCheck = engine_.clock().Time();
}

// The sockets are destroyed here in the body, while wait_ and entries_ still exist. Left to the
// member order, those two would go first, although each socket's onSend points back into this
// object.
ServerLink::~ServerLink() {
    Quit();
    ServerGame.reset();
    ServerLobby.reset();
}

void ServerLink::SetHandler(uint8_t category, Handler handler) {
    // Calling an empty function would throw, so the whole entry is cleared and Dispatch sees a
    // false `read`.
    if (!handler) {
        entries_[category] = {};
        return;
    }
    // Wraps the handler to fit the table signature. It has no result of its own to give, so a
    // failure shows only as an exception, which Dispatch turns into a drop line.
    entries_[category] = {CategoryName(category), [h = std::move(handler)](FPacket& p) {
                              h(p);
                              return protocol::Outcome{};
                          }};
}

void ServerLink::Watch(FTServerCore::FSocket& socket, bool game) {
    socket.onSend = [this, &socket, game](const FPacket& p) { Sent(socket, game, p); };
}

void ServerLink::Sent(FTServerCore::FSocket& socket, bool game, const FPacket& p) {
    if (p.Packet.empty()) return;
    const std::uint8_t category = p.Packet[0];
    // -1 means the message has no second byte; it can't equal a sub-code, since those are 0 to
    // 255.
    const int sub = p.Packet.size() > 1 ? p.Packet[1] : -1;
    // `what` stays null for a message that needs no answer, and then the wait already running is
    // left alone.
    Wait w{nullptr, &socket, category, engine_.clock().Time()};
    if (game && category == Define::FT_LOGIN) {
        // The request goes out as FT_LOGIN, but the game server's answer is awaited under FT_GAME.
        w = {"game sign-in", &socket, Define::FT_GAME, w.since};
    } else if (!game && category == Define::FT_LOGIN) {
        w.what = "sign-in";
    } else if (!game && category == Define::FT_ROOM &&
               (sub == Define::ROOM_NORMAL || sub == Define::ROOM_RANKED ||
                sub == Define::ROOM_CUSTOM)) {
        w.what = "room request";
    }
    if (w.what != nullptr) wait_ = w;
}

void ServerLink::AwaitLobbyDone() {
    if (!ServerLobby) return;
    // Other lobby messages neither end this wait nor extend it: the time counts from this call
    // until LOBBY_DONE.
    wait_ = {"lobby's profile", ServerLobby.get(), Define::FT_LOBBY, engine_.clock().Time(),
             Define::LOBBY_DONE};
}

void ServerLink::Poll() {
    const double now = engine_.clock().Time();
    // The sockets move on first, so the wait below is judged by their state in this frame.
    if (ServerLobby) ServerLobby->Poll(now);
    if (ServerGame) ServerGame->Poll(now);
    if (wait_.what == nullptr) return;
    FTServerCore::FSocket* s = wait_.socket;
    // The stored pointer is compared with the sockets held now before anything is read through it.
    const bool ours = (s == ServerLobby.get() || s == ServerGame.get()) && s != nullptr;
    // A connection closed or lost meanwhile answers for itself.
    if (!ours || (!s->IsConnected() && !s->IsConnecting())) {
        wait_ = {};
        return;
    }
    if (s->IsConnecting()) {
        // Time spent connecting does not count against the answer. A request sent at 100 s on a
        // connection last seen connecting at 106 s is overdue at 121 s, not 115 s.
        wait_.since = now;
        return;
    }
    if (now - wait_.since < kAnswerSeconds) return;
    const std::string why = std::string("no answer to the ") + wait_.what + " in " +
                            std::to_string(static_cast<int>(kAnswerSeconds)) + " s";
    // Cleared before the socket is abandoned, so the next Poll does not report the same silence
    // again.
    wait_ = {};
    s->Abandon(why);
}

std::size_t ServerLink::DropLeftovers(const FTServerCore::FSocket& lost) {
    // The predicate picks the messages to keep, not those to remove.
    return PacketQueue.DropFrom(lost.Id(), [](const FPacket& p) {
        return !p.Packet.empty() && p.Packet[0] == Define::FT_NOTICE;
    });
}

void ServerLink::KeepAlive() {
    const double now = engine_.clock().Time();
    if (now - lastAliveCheck <= kAliveSeconds) return;
    const FPacket alive = protocol::Encode(protocol::keepalive::KeepAlive{});
    if (ServerLobby && ServerLobby->IsConnected()) ServerLobby->Send(alive);
    if (ServerGame && ServerGame->IsConnected()) ServerGame->Send(alive);
    // The time moves on even when no connection was up, so one that starts working just afterwards
    // waits out the rest of the period.
    lastAliveCheck = now;
}

void ServerLink::Dispatch() {
    std::optional<FPacket> msg = PacketQueue.TryDequeue();
    if (!msg) return;
    FPacket& p = *msg;
    if (p.Remaining() == 0) {
        engine::Log("dropped message: failed on 'category'");
        return;
    }
    // Reading moves the cursor past the category, so handlers start at the sub-code. The wait
    // check below looks at byte 1 directly and leaves the cursor alone.
    const std::uint8_t category = p.ReadByte();
    // Before the handler runs: its own request (the sign-in after a
    // registration) starts a new wait.
    if (wait_.what != nullptr && category == wait_.category &&
        (wait_.sub < 0 || (p.Packet.size() > 1 && p.Packet[1] == wait_.sub)))
        wait_ = {};
    // The index is one byte and the table has 256 entries, so it is in range for any message.
    const Entry& e = entries_[category];
    // The one place where unknown categories end: taken off, ignored.
    if (!e.read) return;
    // Only this message is lost; nothing is rolled back.
    try {
        const protocol::Outcome o = e.read(p);
        if (o.Dropped()) engine::LogLine(protocol::DropLine(e.name, o));
    } catch (const std::exception& err) {
        // A handler that reads itself failed (the tables catch their own).
        protocol::Outcome o;
        o.status = protocol::Outcome::Status::Dropped;
        o.sub = p.Packet.size() > 1 ? p.Packet[1] : -1;
        o.field = err.what();
        engine::LogLine(protocol::DropLine(e.name, o));
    }
}

FTServerCore::FSocket& ServerLink::Lobby() {
    if (!ServerLobby) {
        ServerLobby = std::make_unique<FTServerCore::FSocket>(ServerIP, ServerPort, PacketQueue,
                                                              disconnected);
        Watch(*ServerLobby, false);
    }
    return *ServerLobby;
}

FTServerCore::FSocket& ServerLink::NewGame(const std::string& host, int port) {
    if (ServerLobby) ServerLobby->Disconnect();
    if (ServerGame) ServerGame->Disconnect();
    // The assignment below destroys the old game socket, so a wait must not go on holding its
    // address. The lobby object is only disconnected and stays.
    if (wait_.socket == ServerGame.get()) wait_ = {};
    ServerGame = std::make_unique<FTServerCore::FSocket>(host, port, PacketQueue, disconnected);
    Watch(*ServerGame, true);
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
