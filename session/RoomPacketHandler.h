#pragma once
#include <cstdint>
#include <string>

#include "engine/Routines.h"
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
    ~RoomPacketHandler();
    RoomPacketHandler(const RoomPacketHandler&) = delete;
    RoomPacketHandler& operator=(const RoomPacketHandler&) = delete;

    // How long a "yes" to the continue offer waits for its room reply: a
    // match that ended meanwhile gets none, and the player is told so.
    static constexpr double kContinueWait = 5.0;

    // One FT_ROOM message with the cursor on its sub-code; ROOM_FACE and
    // the rest carry nothing for the client and are ignored.
    protocol::Outcome Handle(FTServerCore::FPacket& p) { return Table().Dispatch(*this, p); }
    static const protocol::Table<RoomPacketHandler>& Table();

    // The answer to ROOM_CONTINUE: 1 returns to the running match, 2 does not.
    // After a 1, a room reply takes the player into the match; a refusal, or
    // no reply within kContinueWait, is the notice that the match is over.
    void ContinueRoom(bool val);
    bool ContinueWaiting() const;
    // The answer came (a room reply or a refusal), or the lobby it was to
    // come on was lost: the wait for it ends.
    bool EndContinueWait();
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
    engine::Routines::Handle continueWait_ = 0;
};
