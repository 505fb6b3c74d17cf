#include "session/RoomPacketHandler.h"

#include <memory>

#include "engine/Log.h"
#include "net/Define.h"
#include "session/GameManager.h"
#include "session/GameModePanel.h"
#include "session/PopUpContinuePanel.h"
#include "ui/PopUpNoticePanel.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

// FT_ROOM, after the category byte:
//   ROOM_NORMAL, ROOM_RANKED: str16 host, Int16 port
//   ROOM_CUSTOM:              str16 host, Int16 port, str16 room code
//   ROOM_REFUSED:             byte reason
//   ROOM_CONTINUE:            nothing
void RoomPacketHandler::Handle(FPacket& p) {
    const std::uint8_t sub = p.ReadByte();
    switch (sub) {
        case Define::ROOM_NORMAL:
        case Define::ROOM_RANKED: {
            const std::string host = p.ReadStr16();
            // The port field holds all 16 bits of the port: ports above 32767
            // are valid, so the field is read unsigned.
            const std::uint16_t port = p.ReadUInt16();
            MoveToGameServer(host, port, gm_.account.LastSelectedCoin);
            return;
        }
        case Define::ROOM_CUSTOM: {
            const std::string host = p.ReadStr16();
            const std::uint16_t port = p.ReadUInt16();
            const std::string code = p.ReadStr16();
            gm_.account.temppw = code;
            MoveToGameServer(host, port, 0);
            return;
        }
        case Define::ROOM_REFUSED:
            Refused(p.ReadByte());
            return;
        case Define::ROOM_CONTINUE:
            gm_.popUpContinuePanel->SetActive(true);
            return;
        default:
            return;  // ROOM_FACE and the rest carry nothing for the client
    }
}

void RoomPacketHandler::Refused(std::uint8_t reason) {
    GameModePanel& modes = *gm_.gameModePanel;
    switch (reason) {
        case Define::REFUSE_INGAME:
            gm_.popUpNoticePanel->Notice(gm_.GetText("IDS_ALREADYINGAME"));
            modes.CloseFilter();
            return;
        case Define::REFUSE_COIN:
            gm_.popUpNoticePanel->Notice(gm_.GetText("IDS_NOTENOUGHCOIN"));
            modes.CloseFilter();
            return;
        case Define::REFUSE_NOTEXIST:
            gm_.popUpNoticePanel->Notice(gm_.GetText("IDS_ROOMISNOTEXIST"));
            modes.ResetJoin();
            return;
        case Define::REFUSE_ROOMFULL:
            gm_.popUpNoticePanel->Notice(gm_.GetText("IDS_ROOMISFULL"));
            modes.ResetJoin();
            return;
        default:
            return;
    }
}

void RoomPacketHandler::MoveToGameServer(const std::string& host, std::uint16_t port,
                                         std::int16_t coinOption) {
    FTServerCore::FSocket& game = gm_.link.NewGame(host, port);
    // An unreachable game server drops the opening message below; the player
    // stays on the game-mode screen and may ask again.
    if (!game.Connect())
        engine::Log("room: game server {}:{} unreachable ({})", host, port, game.LastError());
    std::string id, hash;
    gm_.account.LoadID(id, hash);
    FPacket p;
    p.AddByte(Define::FT_LOGIN);
    p.AddStr16(id);
    p.AddStr16(hash);
    p.AddInt16(coinOption);
    game.Send(p);
}

// FT_ROOM, ROOM_CONTINUE, byte 1 (go back) or 2 (stay out).
void RoomPacketHandler::ContinueRoom(bool val) {
    gm_.popUpContinuePanel->SetActive(false);
    FPacket p;
    p.AddByte(Define::FT_ROOM);
    p.AddByte(Define::ROOM_CONTINUE);
    p.AddByte(val ? 1 : 2);
    gm_.link.SendLobby(p);
}
