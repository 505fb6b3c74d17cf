#pragma once
#include <cstdint>
#include <string>

#include "net/FPacket.h"
#include "protocol/Room.h"
#include "protocol/Table.h"
#include "session/LobbyContext.h"

// The FT_ROOM replies of the lobby server: where the match is (the client
// leaves the lobby and opens the game connection), refusals, and the offer
// to return to a match still running. The screens it answers on (game-mode
// screen, the continue pop-up) are found by type through the navigator.
class RoomPacketHandler {
  public:
    explicit RoomPacketHandler(const LobbyContext& lobby) : lobby_(lobby) {}

    // One FT_ROOM message with the cursor on its sub-code; ROOM_FACE and
    // the rest carry nothing for the client and are ignored.
    protocol::Outcome Handle(FTServerCore::FPacket& p) { return Table().Dispatch(*this, p); }
    static const protocol::Table<RoomPacketHandler>& Table();

    // The answer to ROOM_CONTINUE: 1 returns to the running match, 2 does not.
    void ContinueRoom(bool val);
    // Closes the lobby connection, connects to the game server and
    // introduces the player (login::GameOpen).
    void MoveToGameServer(const std::string& host, std::uint16_t port, std::int16_t coinOption);

  private:
    static void Normal(RoomPacketHandler& h, const protocol::room::Normal& m);
    static void Ranked(RoomPacketHandler& h, const protocol::room::Ranked& m);
    static void Custom(RoomPacketHandler& h, const protocol::room::Custom& m);
    static void Refused(RoomPacketHandler& h, const protocol::room::Refused& m);
    static void Continue(RoomPacketHandler& h, const protocol::room::Continue& m);

    LobbyContext lobby_;
};
