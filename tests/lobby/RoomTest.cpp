/*
 * These tests feed room messages to a client and check where it ends up: on a game server, on a
 * notice, or on the connection-lost pop-up. InLobby supplies a signed-in client with two fake
 * servers, so a test can see both the lobby connection close and the first frame reach the game
 * server. Tests of plain refusals and malformed replies use a client without servers. The waits on
 * a fake server come before its frames are read, since those arrive over a real connection, while
 * the client's own timers follow the engine clock.
 */
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "protocol/Login.h"
#include "protocol/Room.h"
#include "session/FakeServer.h"
#include "session/GameModePanel.h"
#include "session/PopUpConnectionLostPanel.h"
#include "session/PopUpContinuePanel.h"
#include "session/RoomPacketHandler.h"

using namespace lobbytest;

namespace {

// Start-up signs in to the lobby with this pair, and the same id and hash have to turn up again in
// the opening frame sent to the game server.
const std::vector<std::pair<std::string, std::string>> kAccount = {{"UserID", "id-7"},
                                                                   {"UserHash", "hash-7"}};

// The room reply that names a game server, as the lobby writes it.
FPacket RoomReply(uint8_t sub, const std::string& host, int port, const char* code = nullptr) {
    namespace room = protocol::room;
    // Unsigned, so a port such as 40000 keeps its value on the way into the message.
    const auto p16 = static_cast<uint16_t>(port);
    // Only the custom reply carries a code. A null code becomes an empty text, because a
    // std::string must not be built from a null pointer.
    if (sub == Define::ROOM_CUSTOM)
        return protocol::Encode(room::Custom{.host = host, .port = p16, .code = code ? code : ""});
    if (sub == Define::ROOM_RANKED)
        return protocol::Encode(room::Ranked{.host = host, .port = p16});
    // Any sub code other than custom or ranked ends here as a normal reply.
    return protocol::Encode(room::Normal{.host = host, .port = p16});
}

// The exact bytes expected as the first frame on the game server; the tests vary only the coin
// option.
std::vector<uint8_t> Opening(const std::string& id, const std::string& hash, int16_t coin) {
    return protocol::Encode(protocol::login::GameOpen{.id = id, .hash = hash, .coinOption = coin})
        .PayloadBytes();
}

// A signed-in client: lobby connected to one fake server, a second one
// standing by as the game server.
struct InLobby {
    // The servers are declared before the client because its initializer needs the lobby's port.
    // Members are destroyed in reverse, so the client also goes before the servers it talks to.
    qvtest::FakeServer lobby, game;
    Client c{lobby.port(), kAccount};
    InLobby() {
        c.Frame();  // start-up signs in with the saved account
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(lobby.WaitConnections(1));
    }
};

}  // namespace

TEST(RoomReplies, CustomRoomMovesToTheGameServerWithCoinOptionZero) {
    InLobby s;
    // Not 0, so the opening frame shows that a custom room ignores the last selection instead of
    // happening to match it.
    s.c.gm->account.LastSelectedCoin = 2;
    s.c.Feed(RoomReply(Define::ROOM_CUSTOM, "127.0.0.1", s.game.port(), "XYZ"));
    EXPECT_EQ(s.c.gm->account.temppw, "XYZ");
    EXPECT_TRUE(s.lobby.WaitClosed(0));
    EXPECT_FALSE(s.c.gm->link.ServerLobby->IsConnected());
    // Must stop the test on failure, because the next line indexes the first frame.
    ASSERT_TRUE(s.game.WaitFrames(0, 1));
    EXPECT_EQ(s.game.Frames(0)[0], Opening("id-7", "hash-7", 0));
    EXPECT_TRUE(s.c.gm->link.ServerGame->IsConnected());
    // Leaving the lobby on purpose is no lost connection.
    s.c.Frames(3);
    EXPECT_FALSE(s.c.ActiveInTree("popUpConnectionLostPanel"));
}

TEST(RoomReplies, NormalAndRankedRepliesCarryTheLastSelectedCoin) {
    for (uint8_t sub : {Define::ROOM_NORMAL, Define::ROOM_RANKED}) {
        SCOPED_TRACE(int(sub));
        // A new set for each reply, so the opening is frame 0 of connection 0 both times.
        InLobby s;
        s.c.gm->account.LastSelectedCoin = 3;
        s.c.Feed(RoomReply(sub, "127.0.0.1", s.game.port()));
        ASSERT_TRUE(s.game.WaitFrames(0, 1));
        EXPECT_EQ(s.game.Frames(0)[0], Opening("id-7", "hash-7", 3));
    }
}

// With the lobby already left, only the connection-lost pop-up leads on
// (its reconnect signs in to the lobby again).
TEST(RoomReplies, AnUnreachableGameServerEndsInTheConnectionLostPopUp) {
    InLobby s;
    s.c.gm->navigator.OpenPanel(s.c.gm->gameModePanel, false);
    // The test relies on nothing listening on port 1, so the connection attempt fails.
    s.c.Feed(RoomReply(Define::ROOM_NORMAL, "127.0.0.1", 1));
    s.c.Frames(3);
    EXPECT_FALSE(s.c.gm->link.ServerGame->IsConnected());
    EXPECT_TRUE(s.c.ActiveInTree("popUpConnectionLostPanel"));
    EXPECT_TRUE(s.c.gm->popUpConnectionLostPanel->btnReConnect->interactable);
}

TEST(RoomRefusals, EachReasonHasItsNotice) {
    struct Case {
        uint8_t reason;
        const char* key;  // nullptr: no notice
        bool closesOverlay;
        bool resetsJoin;
    };
    // The first two reasons close the overlay and leave the join button disabled and the code in
    // place. The next two keep the overlay open, enable the button and empty the field for another
    // try. Reason 9 stands for an unknown one and changes nothing.
    for (const Case& k : {Case{Define::REFUSE_INGAME, "IDS_ALREADYINGAME", true, false},
                          Case{Define::REFUSE_COIN, "IDS_NOTENOUGHCOIN", true, false},
                          Case{Define::REFUSE_NOTEXIST, "IDS_ROOMISNOTEXIST", false, true},
                          Case{Define::REFUSE_ROOMFULL, "IDS_ROOMISFULL", false, true},
                          Case{9, nullptr, false, false}}) {
        SCOPED_TRACE(int(k.reason));
        Client c;
        c.Frame();
        GameModePanel& m = *c.gm->gameModePanel;
        c.gm->navigator.OpenPanel(&m, false);
        // Brings the screen to the point where a refusal arrives: overlay open, a code typed in,
        // and the join button disabled by the request.
        m.JoinCustomClick();
        m.inputRoomCode->SetText("QQ");
        m.JoinGame("QQ");
        ASSERT_FALSE(m.btnJoinGame->interactable);
        // Clears the way for the check that an unknown reason shows no notice.
        c.gm->popUpNoticePanel->SetActive(false);
        c.Feed(qvtest::Msg({Define::FT_ROOM, Define::ROOM_REFUSED, k.reason}));
        if (k.key) {
            EXPECT_EQ(c.Notice(), c.gm->GetText(k.key));
        } else {
            EXPECT_FALSE(c.NoticeShown());
        }
        // For a full room this expects an active overlay, an enabled button and an empty field;
        // for too few coins, the opposite of all three.
        EXPECT_EQ(m.FilterPanel->active(), !k.closesOverlay);
        EXPECT_EQ(m.btnJoinGame->interactable, k.resetsJoin);
        EXPECT_EQ(m.inputRoomCode->text().empty(), k.resetsJoin);
    }
}

TEST(RoomRefusals, SendButtonsStayDisabledUntilTheirPanelOpensAgain) {
    Client c;
    c.Frame();
    GameModePanel& m = *c.gm->gameModePanel;
    m.NormalClick();
    // Sending the request disables the button. The refusal does not enable it; opening the panel
    // again with NormalClick does.
    m.FindGame();
    c.Feed(qvtest::Msg({Define::FT_ROOM, Define::ROOM_REFUSED, Define::REFUSE_COIN}));
    EXPECT_FALSE(m.btnFindGame->interactable);
    m.NormalClick();
    EXPECT_TRUE(m.btnFindGame->interactable);
}

TEST(RoomContinue, ThePopUpAnswersOnTheLobby) {
    InLobby s;
    s.c.Feed(qvtest::Msg({Define::FT_ROOM, Define::ROOM_CONTINUE}));
    ASSERT_TRUE(s.c.ActiveInTree("popUpContinuePanel"));
    s.c.gm->popUpContinuePanel->btnAccept->Click();
    EXPECT_FALSE(s.c.ActiveInTree("popUpContinuePanel"));
    // The first answer closed the pop-up, so a second message is needed to open it again for the
    // other button.
    s.c.Feed(qvtest::Msg({Define::FT_ROOM, Define::ROOM_CONTINUE}));
    s.c.gm->popUpContinuePanel->btnDecline->Click();
    ASSERT_TRUE(s.lobby.WaitFrames(0, 3));  // sign-in, yes, no
    const auto frames = s.lobby.Frames(0);
    // Frame 0 is the sign-in. The two answers differ only in the last byte: 1 for yes, 2 for no.
    EXPECT_EQ(frames[1], (std::vector<uint8_t>{4, 6, 1}));
    EXPECT_EQ(frames[2], (std::vector<uint8_t>{4, 6, 2}));
}

TEST(RoomContinue, YesToAMatchThatEndedMeanwhileSaysSo) {
    // The text is copied into a string because the temporary client is gone at the end of this
    // statement.
    const std::string over = Client().gm->GetText("IDS_MATCHOVER");
    // Accepting starts the wait for a room reply that each block below ends in a different way.
    auto yes = [](InLobby& s) {
        s.c.Feed(qvtest::Msg({Define::FT_ROOM, Define::ROOM_CONTINUE}));
        s.c.gm->popUpContinuePanel->btnAccept->Click();
    };
    {
        // No room reply comes: after the wait, the notice.
        InLobby s;
        yes(s);
        // Stops half a second short of the limit; the next wait of one second ends half a second
        // past it.
        s.c.Wait(RoomPacketHandler::kContinueWait - 0.5);
        EXPECT_FALSE(s.c.NoticeShown());
        s.c.Wait(1);
        ASSERT_TRUE(s.c.NoticeShown());
        EXPECT_EQ(s.c.gm->popUpNoticePanel->NoticeText->text, over);
    }
    {
        // A refusal says it at once, in place of the refusal's own text.
        InLobby s;
        yes(s);
        s.c.Feed(qvtest::Msg({Define::FT_ROOM, Define::ROOM_REFUSED, Define::REFUSE_NOTEXIST}));
        ASSERT_TRUE(s.c.NoticeShown());
        EXPECT_EQ(s.c.gm->popUpNoticePanel->NoticeText->text, over);
        // Closed by hand, so a notice seen after the full wait could only be a second one.
        s.c.gm->popUpNoticePanel->Close();
        s.c.Wait(RoomPacketHandler::kContinueWait + 1);
        EXPECT_FALSE(s.c.NoticeShown());  // told once
    }
    {
        // The lobby drops while the answer is awaited: the lost pop-up is the
        // player's answer, and no notice comes over it later.
        InLobby s;
        yes(s);
        s.lobby.Close(0);
        ASSERT_TRUE(s.c.WaitDisconnected());  // before the clock moves on
        s.c.Frame();
        ASSERT_TRUE(s.c.gm->popUpConnectionLostPanel->active());
        s.c.Wait(RoomPacketHandler::kContinueWait + 1);
        EXPECT_FALSE(s.c.NoticeShown());
    }
    {
        // The match still runs: its room reply ends the wait, and "no" never waits.
        InLobby s;
        yes(s);
        s.c.Feed(RoomReply(Define::ROOM_NORMAL, "127.0.0.1", s.game.port()));
        EXPECT_TRUE(s.game.WaitConnections(1));
        // The wait of the earlier yes must have been ended by the room reply, and this no must not
        // start another. One wait past the limit covers both.
        s.c.Feed(qvtest::Msg({Define::FT_ROOM, Define::ROOM_CONTINUE}));
        s.c.gm->popUpContinuePanel->btnDecline->Click();
        s.c.Wait(RoomPacketHandler::kContinueWait + 1);
        EXPECT_FALSE(s.c.NoticeShown());
    }
}

TEST(RoomReplies, OtherSubCodesAndCutRepliesChangeNothing) {
    Client c;
    c.Frame();
    c.Feed(qvtest::Msg({Define::FT_ROOM, Define::ROOM_FACE, 1, 2}));
    c.Feed(qvtest::Msg({Define::FT_ROOM, 77}));
    // The link to the game server is created only when a usable room reply arrives, so an empty
    // one proves that nothing was acted on.
    EXPECT_FALSE(c.gm->link.ServerGame);
    const auto full = Client::Payload(RoomReply(Define::ROOM_CUSTOM, "127.0.0.1", 5, "XYZ"));
    // Starts after the two bytes for message type and sub code and stops one byte short of the
    // whole, so every length tried is a cut reply.
    for (std::size_t len = 2; len < full.size(); ++len) {
        c.Receive(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(len)));
        c.Frame();
    }
    EXPECT_FALSE(c.gm->link.ServerGame);
    // The code must not be stored from a reply that fails to read to its end.
    EXPECT_EQ(c.gm->account.temppw, "");
}

TEST(RoomReplies, PortsAboveInt16AreTakenAsTheyAre) {
    Client c;
    c.Frame();
    // 40000 travels as the bytes 40 9C, an Int16 of -25536.
    c.Feed(RoomReply(Define::ROOM_NORMAL, "127.0.0.1", 40000));
    // The link keeps the port it was given, so no server has to listen on 40000 for this check.
    ASSERT_TRUE(c.gm->link.ServerGame);
    EXPECT_EQ(c.gm->link.ServerGame->ServerPort(), 40000);
}
