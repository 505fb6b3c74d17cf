#include "session/RoomPacketHandler.h"

#include <memory>

#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Login.h"
#include "session/GameManager.h"
#include "session/GameModePanel.h"
#include "session/PopUpContinuePanel.h"
#include "session/ServerLink.h"
#include "ui/PopUpNoticePanel.h"

namespace Define = FTServerCore::Define;
namespace room = protocol::room;
using FTServerCore::FPacket;

const protocol::Table<RoomPacketHandler>& RoomPacketHandler::Table() {
    static const auto table = [] {
        auto t = LinkTable<RoomPacketHandler>("room");
        t.On<room::Normal>(&Normal);
        t.On<room::Ranked>(&Ranked);
        t.On<room::Custom>(&Custom);
        t.On<room::Refused>(&Refused);
        t.On<room::Continue>(&Continue);
        return t;
    }();
    return table;
}

void RoomPacketHandler::Normal(RoomPacketHandler& h, const room::Normal& m) {
    h.MoveToGameServer(m.host, m.port, h.gm_.account.LastSelectedCoin);
}

void RoomPacketHandler::Ranked(RoomPacketHandler& h, const room::Ranked& m) {
    h.MoveToGameServer(m.host, m.port, h.gm_.account.LastSelectedCoin);
}

void RoomPacketHandler::Custom(RoomPacketHandler& h, const room::Custom& m) {
    h.gm_.account.temppw = m.code;
    h.MoveToGameServer(m.host, m.port, 0);
}

void RoomPacketHandler::Continue(RoomPacketHandler& h, const room::Continue&) {
    h.gm_.popUpContinuePanel->SetActive(true);
}

// Other reasons change nothing.
void RoomPacketHandler::Refused(RoomPacketHandler& h, const room::Refused& m) {
    GameManager& gm = h.gm_;
    GameModePanel& modes = *gm.gameModePanel;
    switch (m.reason) {
        case Define::REFUSE_INGAME:
            gm.popUpNoticePanel->Notice(gm.GetText("IDS_ALREADYINGAME"));
            modes.CloseFilter();
            return;
        case Define::REFUSE_COIN:
            gm.popUpNoticePanel->Notice(gm.GetText("IDS_NOTENOUGHCOIN"));
            modes.CloseFilter();
            return;
        case Define::REFUSE_NOTEXIST:
            gm.popUpNoticePanel->Notice(gm.GetText("IDS_ROOMISNOTEXIST"));
            modes.ResetJoin();
            return;
        case Define::REFUSE_ROOMFULL:
            gm.popUpNoticePanel->Notice(gm.GetText("IDS_ROOMISFULL"));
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
    protocol::login::GameOpen open;
    gm_.account.LoadID(open.id, open.hash);
    open.coinOption = coinOption;
    game.Send(protocol::Encode(open));
}

void RoomPacketHandler::ContinueRoom(bool val) {
    gm_.popUpContinuePanel->SetActive(false);
    gm_.link.SendLobby(
        protocol::Encode(room::ContinueRequest{.answer = std::uint8_t(val ? 1 : 2)}));
}
