/*
 * Turns the lobby's room messages into a move to the game server, a notice or the continue offer.
 * Handle dispatches through Table to static handlers, which get the instance as `h`; the three
 * room replies end in MoveToGameServer. A yes in ContinueRoom starts a timed wait, which a room
 * reply, a refusal or the timeout ends, whichever comes first. continueWait_ holds that timer, 0
 * meaning none.
 */
#include "session/RoomPacketHandler.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Login.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/GameModePanel.h"
#include "session/Navigator.h"
#include "session/PopUpContinuePanel.h"
#include "session/ServerLink.h"

namespace Define = FTServerCore::Define;
namespace room = protocol::room;
using FTServerCore::FPacket;

const protocol::Table<RoomPacketHandler>& RoomPacketHandler::Table() {
    // Built once, on the first call, and shared by every instance, so it must hold no state of a
    // single handler.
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

RoomPacketHandler::~RoomPacketHandler() {
    // The wait's callback captures this, so it must not outlive the handler.
    lobby_.engine.routines().CancelOwner(this);
}

void RoomPacketHandler::Normal(RoomPacketHandler& h, const room::Normal& m) {
    h.MoveToGameServer(m.host, m.port, h.lobby_.account.LastSelectedCoin);
}

void RoomPacketHandler::Ranked(RoomPacketHandler& h, const room::Ranked& m) {
    h.MoveToGameServer(m.host, m.port, h.lobby_.account.LastSelectedCoin);
}

void RoomPacketHandler::Custom(RoomPacketHandler& h, const room::Custom& m) {
    h.lobby_.account.temppw = m.code;
    h.MoveToGameServer(m.host, m.port, 0);
}

void RoomPacketHandler::Continue(RoomPacketHandler& h, const room::Continue&) {
    if (PopUpContinuePanel* offer = h.lobby_.navigator.Find<PopUpContinuePanel>())
        offer->SetActive(true);
}

// Other reasons change nothing.
void RoomPacketHandler::Refused(RoomPacketHandler& h, const room::Refused& m) {
    const LobbyContext& lobby = h.lobby_;
    // Whatever the server refused, the match asked back for is not there.
    if (h.EndContinueWait()) {
        lobby.navigator.Notice(lobby.language.GetText("IDS_MATCHOVER"));
        return;
    }
    GameModePanel* modes = lobby.navigator.Find<GameModePanel>();
    auto refuse = [&](const char* notice, void (GameModePanel::*reset)()) {
        lobby.navigator.Notice(lobby.language.GetText(notice));
        // The notice shows even when the game-mode screen is not found; only its reset is skipped.
        if (modes != nullptr) (modes->*reset)();
    };
    switch (m.reason) {
        case Define::REFUSE_INGAME:
            return refuse("IDS_ALREADYINGAME", &GameModePanel::CloseFilter);
        case Define::REFUSE_COIN:
            return refuse("IDS_NOTENOUGHCOIN", &GameModePanel::CloseFilter);
        case Define::REFUSE_NOTEXIST:
            return refuse("IDS_ROOMISNOTEXIST", &GameModePanel::ResetJoin);
        case Define::REFUSE_ROOMFULL:
            return refuse("IDS_ROOMISFULL", &GameModePanel::ResetJoin);
        default:
            return;
    }
}

void RoomPacketHandler::MoveToGameServer(const std::string& host, std::uint16_t port,
                                         std::int16_t coinOption) {
    // Ended first, or the timeout could later report the match as over while the player is
    // entering it.
    EndContinueWait();
    FTServerCore::FSocket& game = lobby_.link.NewGame(host, port);
    // An unreachable game server drops the opening message below; the player
    // stays on the game-mode screen and may ask again.
    if (!game.Connect())
        engine::Log("room: game server {}:{} unreachable ({})", host, port, game.LastError());
    protocol::login::GameOpen open;
    lobby_.account.LoadID(open.id, open.hash);
    open.coinOption = coinOption;
    game.Send(protocol::Encode(open));
}

void RoomPacketHandler::ContinueRoom(bool val) {
    if (PopUpContinuePanel* offer = lobby_.navigator.Find<PopUpContinuePanel>())
        offer->SetActive(false);
    lobby_.link.SendLobby(
        protocol::Encode(room::ContinueRequest{.answer = std::uint8_t(val ? 1 : 2)}));
    // A repeated answer drops the earlier timer, so at most one wait runs; a no starts none.
    EndContinueWait();
    if (!val) return;
    continueWait_ = lobby_.engine.routines().After(
        kContinueWait,
        [this] {
            // Cleared before the notice, so ContinueWaiting is already false when it shows.
            continueWait_ = 0;
            lobby_.navigator.Notice(lobby_.language.GetText("IDS_MATCHOVER"));
        },
        this);
}

bool RoomPacketHandler::ContinueWaiting() const {
    return continueWait_ != 0 && lobby_.engine.routines().Pending(continueWait_);
}

bool RoomPacketHandler::EndContinueWait() {
    // Read before the cancel, since afterwards the timer is no longer pending and the result would
    // be false every time. Refused relies on it: true gives the match-over notice, false goes on
    // to the reason.
    const bool waiting = ContinueWaiting();
    if (continueWait_ != 0) lobby_.engine.routines().Cancel(continueWait_);
    continueWait_ = 0;
    return waiting;
}
