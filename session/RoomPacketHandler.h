#pragma once
#include <cstdint>
#include <string>

#include "net/FPacket.h"

class GameManager;

// The FT_ROOM replies of the lobby server: where the match is (the client
// leaves the lobby and opens the game connection), refusals, and the offer
// to return to a match still running.
class RoomPacketHandler {
  public:
    explicit RoomPacketHandler(GameManager& gm) : gm_(gm) {}

    // One FT_ROOM message with the cursor on its sub-code.
    void Handle(FTServerCore::FPacket& p);
    // The answer to ROOM_CONTINUE: 1 returns to the running match, 2 does not.
    void ContinueRoom(bool val);
    // Closes the lobby connection, connects to the game server and
    // introduces the player: FT_LOGIN (no sub-code), str16 id, str16 hash,
    // Int16 coin option.
    void MoveToGameServer(const std::string& host, std::uint16_t port, std::int16_t coinOption);

  private:
    void Refused(std::uint8_t reason);
    GameManager& gm_;
};
