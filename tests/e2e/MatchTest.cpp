// Matchmaking and a whole bot match: the real client finds a normal match,
// moves to the game server, follows the match on its match screen to the
// result and returns to the lobby with the rewards the server wrote.
#include "E2E.h"
#include "match/GamePanel.h"
#include "match/PlayerFrame.h"
#include "match/PopUpGameEndPanel.h"
#include "net/Define.h"
#include "session/GameModePanel.h"

namespace e2e {
namespace {

class E2EMatch : public E2ETest {
  protected:
    // Signs in with a fresh account and waits for the lobby to be done.
    std::unique_ptr<Client> SignedIn(const std::string& nick, std::string* id) {
        auto c = NewClient(Account(nick, id));
        EXPECT_TRUE(
            c->Until([&] { return c->OnScreen(c->gm->mainPanel) && !c->Shown("LoadingScreen"); }));
        return c;
    }

    // From the main menu to a normal match with the lowest stake.
    bool FindNormalMatch(Client& c) {
        if (!c.Ok("tap mainPanel/btnJoin")) return false;
        if (!c.Until([&] { return c.OnScreen(c.gm->gameModePanel); })) return false;
        // The mode buttons slide in one after another.
        c.Wait(1);
        if (!c.Ok("tap gameModePanel/btnNormal")) return false;
        if (!c.Until([&] { return c.Shown("gameModePanel/FilterPanel/FilterNormal"); }))
            return false;
        return c.Ok("tap gameModePanel/FilterPanel/FilterNormal/btnFindGame");
    }

    GamePanel& Game(Client& c) {
        return *static_cast<GamePanel*>(c.gm->navigator.Panel<GamePanel>());
    }
};

TEST_F(E2EMatch, FindingANormalMatchMovesFromTheLobbyToTheGameServer) {
    std::string id;
    auto c = SignedIn("nora", &id);
    ASSERT_TRUE(FindNormalMatch(*c));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->navigator.Panel<GamePanel>()); }));

    // One connection at a time: the lobby one is closed for the game one.
    ASSERT_TRUE(c->gm->link.ServerGame);
    EXPECT_TRUE(c->gm->link.ServerGame->IsConnected());
    EXPECT_FALSE(c->gm->link.ServerLobby && c->gm->link.ServerLobby->IsConnected());
    EXPECT_EQ(c->gm->link.ServerGame->ServerPort(), S().GamePort(0));
    ASSERT_TRUE(Eventually([&] { return S().Connections() == 1; }));

    // The own seat carries the own nick.
    GamePanel& game = Game(*c);
    ASSERT_TRUE(c->Until([&] { return game.model.self != 255; }));
    EXPECT_EQ(game.model.room.type, FTServerCore::Define::ROOM_NORMAL);
    EXPECT_NE(
        c->Text("gamePanel/players/" + std::to_string(game.model.self) + "/txtName").find("nora"),
        std::string::npos);
}

TEST_F(E2EMatch, ABotMatchIsPlayedToItsResultAndTheRewardsReachTheMainMenu) {
    std::string id;
    auto c = SignedIn("otto", &id);
    ASSERT_TRUE(FindNormalMatch(*c));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->navigator.Panel<GamePanel>()); }));
    GamePanel& game = Game(*c);

    // The match starts, roles are dealt, and at the end the result shows.
    ASSERT_TRUE(c->Until([&] { return game.model.started; })) << "GAME_START never came";
    ASSERT_TRUE(c->Until([&] { return c->Shown("gamePanel/popUpGameEndPanel"); }));
    EXPECT_FALSE(game.model.started);
    ASSERT_EQ(S().MatchesFinished(), 1u);
    auto a = Load(id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->matches, 1);
    const bool won = a->wins == 1;
    EXPECT_EQ(c->Text("gamePanel/popUpGameEndPanel/background/txTitle"), won ? "WIN" : "LOSE");

    // Reading the result for a while does not lose the connection.
    c->Wait(15);
    const int delta = a->coins - 1000;  // the account started with 1000
    // Nothing won or lost has no sign.
    EXPECT_EQ(c->Text("gamePanel/popUpGameEndPanel/background/txCoin"),
              delta == 0 ? "0" : (won ? "+" : "-") + std::to_string(won ? delta : -delta));
    EXPECT_FALSE(c->Shown("popUpConnectionLostPanel"));
    EXPECT_TRUE(c->gm->link.ServerGame->IsConnected());

    // Leaving signs in to the lobby again, which shows the new balance.
    ASSERT_TRUE(c->Ok("tap gamePanel/btnE"));
    ASSERT_TRUE(
        c->Until([&] { return c->OnScreen(c->gm->mainPanel) && !c->Shown("LoadingScreen"); }));
    EXPECT_FALSE(c->gm->link.ServerGame && c->gm->link.ServerGame->IsConnected());
    c->Wait(2.5);
    EXPECT_EQ(c->Text("mainPanel/txtCoin"), std::to_string(a->coins));
    EXPECT_EQ(c->Text("mainPanel/txtPlayerLv"), std::to_string(a->level));
    EXPECT_EQ(c->gm->account.profile.Exp, a->exp);

    // Every message of either side was one the other could read.
    for (const auto& l : ClientLogLines("dropped")) ADD_FAILURE() << l;
    for (const auto& l : LogLines("dropped")) ADD_FAILURE() << l;
}

// One vote end to end: a tap on a seat during the leader vote goes to the
// game server, which counts it and echoes it to the table; the seat then
// carries a marker in the voter's colour.
TEST_F(E2EMatch, AVoteTappedOnTheMatchScreenComesBackAsTheTablesEcho) {
    // The vote is open for a second of real time: long enough for a client
    // that is catching up on the messages before it.
    auto o = Defaults();
    o.speed = 60;
    StartServer(o);
    std::string id;
    auto c = SignedIn("vera", &id);
    ASSERT_TRUE(FindNormalMatch(*c));
    GamePanel& game = Game(*c);
    namespace D = FTServerCore::Define;

    PlayerFrame* target = nullptr;
    ASSERT_TRUE(c->Until([&] {
        if (game.model.tour != D::TOUR_LEADER_VOTING) return false;
        for (int i = 0; i < 10 && !target; ++i) {
            PlayerFrame* s = game.Seat(i);
            if (s && i != game.model.self && s->btnAction0->ActiveInTree() &&
                s->btnAction0->interactable)
                target = s;
        }
        return target != nullptr;
    })) << "no leader vote was offered";
    ASSERT_TRUE(c->Ok("tap gamePanel/players/" + std::to_string(target->seat()) + "/btnAction0"));

    const auto mine = D::SeatColor(game.model.self);
    ASSERT_TRUE(mine);
    auto marked = [&] {
        for (int v = 0; v < target->LastVote; ++v) {
            const ui::Color want = ui::Color::FromBytes(mine->r, mine->g, mine->b);
            const ui::Color got = target->Votes[static_cast<std::size_t>(v)]->color;
            if (std::abs(got.r - want.r) < 0.01f && std::abs(got.g - want.g) < 0.01f &&
                std::abs(got.b - want.b) < 0.01f)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(c->Until(marked)) << "the echo of the vote never marked the seat";
    EXPECT_TRUE(LogLines("not allowed").empty());
    // Having voted, the own buttons are gone.
    EXPECT_FALSE(target->btnAction0->ActiveInTree());
}

// Leaving a running match keeps the seat: the next sign-in offers to go
// back, and accepting seats the player where they sat, in the same match.
TEST_F(E2EMatch, APlayerWhoLeavesARunningMatchIsOfferedTheSeatBack) {
    auto o = Defaults();
    o.speed = 20;  // the match runs on while the player is away
    StartServer(o);
    std::string id;
    auto c = SignedIn("rico", &id);
    ASSERT_TRUE(FindNormalMatch(*c));
    GamePanel& game = Game(*c);
    ASSERT_TRUE(c->Until(
        [&] { return c->OnScreen(c->gm->navigator.Panel<GamePanel>()) && game.model.started; }));
    const int seat = game.model.self;
    const std::string room = game.model.room.code;

    // Past the role wheel, and past the first seconds in which the exit
    // button is locked.
    ASSERT_TRUE(c->Until([&] {
        return c->OnScreen(c->gm->navigator.Panel<GamePanel>()) &&
               game.model.tour >= FTServerCore::Define::TOUR_LEADER_SPEAKING &&
               game.exitButton->interactable;
    }));
    ASSERT_TRUE(c->Ok("tap gamePanel/btnE"));
    ASSERT_TRUE(c->Shown("gamePanel/ExitPanel")) << "a running match asks first";
    ASSERT_TRUE(c->Ok("tap gamePanel/ExitPanel/btnExitConfirm"));
    ASSERT_TRUE(
        c->Until([&] { return c->OnScreen(c->gm->mainPanel) && c->Shown("popUpContinuePanel"); }));
    ASSERT_EQ(S().MatchesFinished(), 0u) << "the match ended before the test could go back";

    ASSERT_TRUE(c->Ok("tap popUpContinuePanel/box/btnAccept"));
    ASSERT_TRUE(c->Until([&] {
        return c->OnScreen(c->gm->navigator.Panel<GamePanel>()) && game.model.started &&
               game.model.self != 255;
    }));
    EXPECT_EQ(game.model.self, seat);
    EXPECT_EQ(game.model.room.code, room);
    EXPECT_FALSE(c->Shown("popUpContinuePanel"));
    // The own role is dealt again to the returning seat.
    ASSERT_TRUE(c->Until([&] { return game.model.selfRole >= 1 && game.model.selfRole <= 9; }));
}

}  // namespace
}  // namespace e2e
