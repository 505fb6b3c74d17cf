/*
 * Feeds server messages to the match screen and checks the seats, central message, countdown,
 * buttons, sounds and model they leave behind. Seat(0, n, role) puts the local player on seat 0
 * and others on seats 1 to n. A message changes the model as it is read, but some effects, such as
 * a ghost's kill or a revival, land later, so tests step time with Wait or Frames before reading
 * them. Most tests use Feed, which takes effect at once; one goes through Receive and the main
 * loop. A malformed message is dropped at the field that fails, and what was read before it stays.
 */
#include "MatchFixture.h"
#include "match/PopUpGameEndPanel.h"
#include "session/PopUpConPanel.h"
#include "session/PopUpConnectionLostPanel.h"

using namespace qvtest;

using GamePanelTest = MatchFixture;

TEST_F(GamePanelTest, LoginPreparesOpensAndLocksTheExitForSevenSeconds) {
    c.gm->account.temppw = "PW42";
    // The password is looked up when asked for, so the account's value must be set before the
    // login that shows it.
    g->links.roomPassword = [this] { return c.gm->account.temppw; };
    Feed(Login(D::ROOM_CUSTOM, "R-9", 0));
    EXPECT_EQ(g->model.room.code, "R-9");
    EXPECT_EQ(g->model.room.type, D::ROOM_CUSTOM);
    EXPECT_FALSE(g->model.room.voice);
    EXPECT_TRUE(g->btnCode->active());
    EXPECT_EQ(g->txtCode->text, "PW42");
    EXPECT_TRUE(g->btnInvite->active());
    EXPECT_EQ(g->midNotice->text, Text("IDS_WAITINGPLAYERS"));
    c.Wait(0.5);
    EXPECT_EQ(c.gm->navigator.curPanel, g);

    g->BackButton2();  // within the lock: nothing
    EXPECT_TRUE(c.gm->link.ServerGame->IsConnected());
    // Together with the 0.5 s above this makes 7.5 s since the login, past the lock.
    c.Wait(7.0);
    EXPECT_TRUE(g->exitButton->interactable);

    // A countdown called off brings the password and invite buttons back.
    Feed({D::GAME_STARTING, 10});
    EXPECT_FALSE(g->btnCode->active());
    // A countdown of 0 means the start is called off, whereas 10 above hides both buttons.
    Feed({D::GAME_STARTING, 0});
    EXPECT_TRUE(g->btnCode->active());
    EXPECT_TRUE(g->btnInvite->active());

    // The copied text is the room's password and not its code, "R-9".
    g->CopyCodeClipboard();
    EXPECT_EQ(c.platform->clipboard, "PW42");
}

TEST_F(GamePanelTest, NormalRoomHidesCodeAndCopiesNothing) {
    // A password is offered even here, so the empty clipboard below shows that the room type
    // decides, and not whether a password exists.
    g->links.roomPassword = [] { return std::string("secret"); };
    Feed(Login(D::ROOM_NORMAL));
    EXPECT_FALSE(g->btnCode->active());
    EXPECT_FALSE(g->btnInvite->active());
    g->CopyCodeClipboard();
    EXPECT_EQ(c.platform->clipboard, "");
    // The byte after the code is the login's result. With 2 the room keeps the code "ABC123" from
    // the accepted login above.
    Feed({D::GAME_LOGIN, 2});  // a refused login changes nothing
    EXPECT_EQ(g->model.room.code, "ABC123");
}

TEST_F(GamePanelTest, UserInFillsTheSeatInOrder) {
    // Fields left unset keep the SeatFields defaults, which the checks below expect. Since these
    // mostly differ from one another, a field read out of order would show up as a wrong value.
    SeatFields s;
    s.seat = 6;
    s.nick = "Cem";
    s.moderator = 1;
    s.gift = 3;
    Feed(UserIn(s));
    PlayerFrame& f = S(6);
    EXPECT_EQ(f.playerID, 6);
    EXPECT_EQ(f.GetName(false), "Cem");
    // \xE2\x97\x8F is a filled circle, U+25CF, in UTF-8. It stands on both sides of a moderator's
    // name in the label, while GetName(false) returns the bare name. The literal is split because
    // the C of "Cem" would otherwise be read as part of the hex escape.
    EXPECT_EQ(f.txtName->text,
              "\xE2\x97\x8F"
              "Cem"
              "\xE2\x97\x8F");
    EXPECT_FALSE(f.isDead);
    EXPECT_TRUE(f.isConnected);
    EXPECT_EQ(f.LastMask, 1);
    EXPECT_EQ(f.LastBG, 2);
    EXPECT_EQ(f.Level, 7);
    EXPECT_EQ(f.LevelExp, 100);
    EXPECT_EQ(f.WinRatio, 55);
    EXPECT_EQ(f.nickQueue, 4);
    EXPECT_EQ(f.About, "hi");
    // The seat shows its gift flag straight from the user-in message, whose gift field is 3.
    EXPECT_TRUE(f.RightFlag->active());
    EXPECT_FALSE(f.Empty->active());
    EXPECT_TRUE(f.imgPlayerColor->active());
    EXPECT_EQ(f.MaskArea3D->sprite, c.gm->tables.MaskAt(1)->Texture);
    EXPECT_TRUE(Has(Played(), g->audioConnect));
}

TEST_F(GamePanelTest, UserOutEmptiesBeforeTheStartAndDisconnectsAfter) {
    Feed(Login(D::ROOM_NORMAL));
    SeatFields a;
    a.seat = 1;
    Feed(UserIn(a));
    Feed({D::GAME_USEROUT, 1});
    EXPECT_EQ(S(1).playerID, -1);
    EXPECT_EQ(S(1).txtName->text, "Waiting");

    // The same player takes the seat again, which also shows that an emptied seat can be filled
    // once more. From GAME_START on, leaving marks the seat as disconnected but keeps its player.
    Feed(UserIn(a));
    Feed({D::GAME_START});
    EXPECT_TRUE(g->model.started);
    Feed({D::GAME_USEROUT, 1});
    EXPECT_EQ(S(1).playerID, 1);
    EXPECT_FALSE(S(1).isConnected);
    EXPECT_TRUE(S(1).imgDC->active());
    EXPECT_TRUE(Has(Played(), g->audioDisconnect));
}

TEST_F(GamePanelTest, MyInfoSeatsSignsInToVoiceAndForceMutesInQuietTours) {
    struct Case {
        std::uint8_t tour;
        bool muted;
    };
    // Tours 2, 3, 7, 8 and 9 mute a player who joins in the middle of them. The other cases stay
    // open, among them 255, which is no tour used elsewhere in these tests.
    for (Case k : {Case{2, true}, Case{3, true}, Case{7, true}, Case{8, true}, Case{9, true},
                   Case{5, false}, Case{14, false}, Case{255, false}}) {
        std::vector<std::string> login;
        g->voice.loginToVoiceService = [&](const std::string& ch, const std::string& a,
                                           const std::string& b) {
            login = {ch, a, b};
        };
        // Set before the message is fed, because the mute is decided from the current tour while
        // MyInfo is handled.
        g->model.tour = k.tour;
        SeatFields me;
        me.seat = 4;
        me.nick = "Ana";
        me.nickQueue = 17;
        me.coins = 1234;
        me.moderator = 1;
        Feed(MyInfo(me, "chan-1"));
        EXPECT_EQ(g->isForceMuted, k.muted) << "tour " << int(k.tour);
        EXPECT_EQ(g->model.self, 4);
        EXPECT_TRUE(g->model.moderator);
        EXPECT_EQ(g->txtCoin->text, "1234");
        // The voice layer gets the channel and then two names: nick plus seat, "Ana4", and nick
        // plus queue number, "Ana-17". The first has the form that SeatOfDisplayName takes apart
        // when chat comes back.
        EXPECT_EQ(login, (std::vector<std::string>{"chan-1", "Ana4", "Ana-17"}));
    }
}

TEST_F(GamePanelTest, PhaseTableMessagesSoundsAndOpening) {
    Seat(0, 5, D::ROLE_HEALER);
    struct Case {
        Bytes round;  // after GAME_ROUND
        std::string text;
        std::string sound;
        int countdown;
    };
    // The first byte is the tour and the fields after it depend on it. {6, 2, 9} names seat 2 as
    // leader with 9 s to run; {8, 7, 12} lets role 7 act for 12 s; {16, 2, 1, 3, 8} lists two
    // defenders, seats 1 and 3, before its 8 s.
    const std::vector<Case> cases = {
        {{3, 20}, Text("IDS_EROSTOUR"), "", 20},
        {{4, 30}, Text("IDS_WHOISLEADER"), g->audioTourLeader, 30},
        {{5, 30}, Text("IDS_VOTEFORLEADER"), g->audioTourVote, 30},
        {{6, 2, 9}, c.gm->GetText("IDS_ISLEADER", {S(2).GetName(true)}), g->audioLeader, 9},
        {{7, 4}, Text("IDS_DARK"), g->audioTourDark, 4},
        {{8, 7, 12}, Text("IDS_ROLEHEALER"), g->audioTourInDark, 12},
        {{9, 4}, Text("IDS_BRIGHT"), g->audioTourBright, 4},
        {{14, 60}, Text("IDS_DISCUSS"), "", 60},
        {{15, 40, 0}, Text("IDS_VOTEFORSUSPECT"), g->audioTourVote, 40},
        {{16, 2, 1, 3, 8},
         c.gm->GetText("IDS_DEFENDER2", {S(1).GetName(true), S(3).GetName(true)}),
         "",
         8},
        {{17, 1, 20}, c.gm->GetText("IDS_DEFENDING", {S(1).GetName(true)}), g->audioTourDefend, 20},
        {{19, 1, 3, 15}, Text("IDS_WHOWILLDIE1"), g->audioTourVote, 15},
    };
    for (const Case& k : cases) {
        // Drops the sounds of the case before and stops what is playing, so a sound found below
        // belongs to this tour.
        Played();
        g->StopSound();
        auto p = Game({D::GAME_ROUND});
        for (auto b : k.round) p.AddByte(b);
        Feed(p);
        EXPECT_EQ(g->model.tour, k.round[0]);
        // The central message and its counter are read two frames later, while the tour in the
        // model is already set when Feed returns.
        c.Frames(2);
        EXPECT_EQ(g->midNotice->text, k.text) << "tour " << int(k.round[0]);
        EXPECT_EQ(g->midCounter->text, std::to_string(k.countdown)) << int(k.round[0]);
        if (!k.sound.empty()) {
            EXPECT_TRUE(Has(Played(), k.sound)) << "tour " << int(k.round[0]);
        }
        // The same text also goes into the chat as a phase line, in italics and in the phase
        // colour.
        EXPECT_NE(g->chatLog->text.find(std::string("<i><color=") + match::ChatLog::kPhaseInk +
                                        ">" + k.text + "</color></i>"),
                  std::string::npos);
    }
    // Tour 6 marks exactly the leader; tour 16 then 19 store the defenders.
    EXPECT_TRUE(S(2).isLeader);
    EXPECT_FALSE(S(0).isLeader);
    // Tour 16 stored seats 1 and 3. Tour 19 then carries a count of 1 and seat 3, so seat 3 moves
    // to the first place and the second is -1, with nothing left over from before.
    EXPECT_EQ(g->model.defender1, 3);
    EXPECT_EQ(g->model.defender2, -1);
}

TEST_F(GamePanelTest, ToursWithoutFieldsStillRebuildTheButtons) {
    Seat(0, 5, D::ROLE_HEALER);
    for (std::uint8_t tour : {10, 11, 12, 13, 20, 21, 99}) {
        // Every pass starts from leader voting, which puts buttons on the seats. Without this the
        // check below would hold even if the tour cleared nothing.
        Feed({D::GAME_ROUND, D::TOUR_LEADER_VOTING, 30});
        ASSERT_TRUE(S(1).btnAction0->active());
        // Opened after the setup message, so it collects just the lines of the tour under test.
        // Number 99 has no meaning to the screen, yet it is stored and clears the buttons without
        // a drop.
        engine::LogCapture log;
        Feed({D::GAME_ROUND, tour});
        EXPECT_EQ(g->model.tour, tour);
        EXPECT_FALSE(S(1).btnAction0->active()) << "tour " << int(tour);
        EXPECT_FALSE(log.Contains("dropped")) << "tour " << int(tour);
    }
}

TEST_F(GamePanelTest, DarkVotingForPoliticianOrLegendShowsNothingButStoresTheRole) {
    Seat(0, 5, D::ROLE_HEALER);
    for (std::uint8_t role : {3, 5}) {
        // Known values are planted before the message, so an unchanged text proves that nothing
        // was shown. The role is still read and stored.
        g->midNotice->text = "before";
        g->midCounter->text.clear();
        Feed({D::GAME_ROUND, D::TOUR_DARK_VOTING, role, 15});
        c.Frames(3);
        EXPECT_EQ(g->model.actingRole, role);
        EXPECT_EQ(g->midNotice->text, "before");
        EXPECT_EQ(g->midCounter->text, "");
    }
}

TEST_F(GamePanelTest, DemonsAreShownOnlyToRolesOneToThree) {
    Seat(0, 5);
    Feed({D::GAME_DEMONS, 2});  // role not known yet (255)
    EXPECT_EQ(S(2).roleCard->sprite, c.gm->tables.RoleCardAt(0)->RoleCardImage);
    // The same GAME_DEMONS message is fed three times and only the local role changes. A role that
    // is known but not entitled leaves card 0 in place, just as an unknown role does.
    Feed({D::GAME_ROUND, D::TOUR_ROLE_ASSIGNED, D::ROLE_STALKER, 5});
    Feed({D::GAME_DEMONS, 2});
    EXPECT_EQ(S(2).roleCard->sprite, c.gm->tables.RoleCardAt(0)->RoleCardImage);
    Feed({D::GAME_ROUND, D::TOUR_ROLE_ASSIGNED, D::ROLE_HAND, 5});
    Feed({D::GAME_DEMONS, 2});
    EXPECT_EQ(S(2).roleCard->sprite, c.gm->tables.ImgRoleChaos);
    // The name is coloured along with the card, so both have to stay hidden from the other roles.
    EXPECT_EQ(S(2).txtName->color, ui::Color::FromBytes(217, 26, 42));
}

TEST_F(GamePanelTest, NightRoleJoinsTheNightChannel) {
    int joins = 0;
    g->voice.joinNightChannel = [&] { ++joins; };
    Seat(0, 3, D::ROLE_HEALER);
    EXPECT_EQ(joins, 0);
    Feed({D::GAME_ROUND, D::TOUR_ROLE_ASSIGNED, D::ROLE_GHOST, 5});
    // The joins are counted and not just noted, so a second join for one assignment would fail
    // here.
    EXPECT_EQ(joins, 1);
    EXPECT_EQ(g->model.selfRole, D::ROLE_GHOST);
    // The local player's own seat takes the new role too, not only the model.
    EXPECT_EQ(S(0).BackClass, D::ROLE_GHOST);
}

TEST_F(GamePanelTest, LeaderMarksGoWhenFiveOrFewerAreAlive) {
    Seat(0, 6, D::ROLE_HEALER);  // seven alive
    // Seat 3 leads and is not among the hanged, so its mark can go only because of the number
    // still alive.
    Feed({D::GAME_ROUND, D::TOUR_LEADER_VOTED, 3, 5});
    Feed({D::GAME_DEAD, D::DEAD_HANG, 1, 5});  // six remain
    EXPECT_TRUE(S(3).isLeader);
    EXPECT_TRUE(S(3).MidFlag->active());
    // No time passes before the check: the living are counted while the message is read, and going
    // from six to five clears the mark.
    Feed({D::GAME_DEAD, D::DEAD_HANG, 2, 5});  // five remain
    EXPECT_FALSE(S(3).isLeader);
    EXPECT_FALSE(S(3).MidFlag->active());
}

TEST_F(GamePanelTest, HealingAndUnhangingMuteNobody) {
    Seat(0, 5, D::ROLE_HEALER);
    Feed({D::GAME_ROUND, D::TOUR_BRIGHT_SPEAKING, 60});
    ASSERT_FALSE(g->isForceMuted);
    // These two kinds carry no seat, only a time of 4 s, so no player may be muted by them.
    // DEAD_HANG below has a seat first, 0, and then the time.
    Feed({D::GAME_DEAD, D::DEAD_HEALER, 4});
    EXPECT_FALSE(g->isForceMuted);
    Feed({D::GAME_DEAD, D::DEAD_UNHANG, 4});
    EXPECT_FALSE(g->isForceMuted);
    Feed({D::GAME_DEAD, D::DEAD_HANG, 0, 4});  // the local player is hanged
    EXPECT_TRUE(g->isForceMuted);
    EXPECT_TRUE(S(0).isDead);
}

TEST_F(GamePanelTest, GhostKillLandsAtHalfTime) {
    Seat(0, 5, D::ROLE_HEALER);
    Played();
    // Seat 3 with a time of 6 s puts the kill at 3 s. The waits below look at about 2.8 s, when
    // the seat is still alive, and at about 3.1 s, when it is dead.
    Feed({D::GAME_DEAD, D::DEAD_GHOST, 3, 6});
    EXPECT_TRUE(Has(Played(), g->audioGhost));
    c.Frames(2);
    EXPECT_EQ(g->midNotice->text, Text("IDS_DARKGHOST"));
    EXPECT_EQ(g->midCounter->text, "") << "no countdown";
    c.Wait(2.8);
    EXPECT_FALSE(S(3).isDead);
    c.Wait(0.3);
    EXPECT_EQ(g->midNotice->text, c.gm->GetText("IDS_KILLGHOST", {S(3).GetName(true)}));
    EXPECT_TRUE(S(3).isDead);
    EXPECT_TRUE(Has(Played(), g->audioTombKill));
}

TEST_F(GamePanelTest, LegendKillWithLoverRestoresTheCentralMessage) {
    Seat(0, 5, D::ROLE_HEALER);
    Feed({D::GAME_ROUND, D::TOUR_BRIGHT_VOTING, 60, 0});
    c.Frames(2);
    ASSERT_TRUE(S(2).btnAction0->active());
    // The voting message is kept for comparison, because it has to come back once the kill has
    // played out.
    const std::string before = g->midNotice->text;
    Feed({D::GAME_DEAD, D::DEAD_LEGEND, 2, 2, 0, 8});  // seat 2 and its lover, the local player
    EXPECT_TRUE(g->model.legendUsed);
    // Losing the buttons and the voice happens as the message is read, although seat 0 is shown
    // dead only later. Otherwise the local player could still act while the scene runs.
    EXPECT_FALSE(S(1).btnAction0->active()) << "the local player died: no more buttons";
    EXPECT_TRUE(g->isForceMuted);
    c.Frames(2);
    EXPECT_EQ(g->midNotice->text, Text("IDS_LEGEND1"));
    c.Wait(2.1);
    EXPECT_TRUE(S(2).isDead);
    // The deaths land one after the other: seat 2 is dead a little over 2 s in, and its lover just
    // over 6 s in. The 8 s of the message are over before the last wait ends.
    EXPECT_FALSE(S(0).isDead);
    c.Wait(4.1);
    EXPECT_TRUE(S(0).isDead);
    EXPECT_EQ(g->midNotice->text, c.gm->GetText("IDS_KILLLOVE", {S(0).GetName(true)}));
    c.Wait(2.5);
    EXPECT_EQ(g->midNotice->text, before);
    // The message also has to return to its normal size, not just to its old words.
    EXPECT_EQ(g->midNotice->scale.x, 1.0f);
}

TEST_F(GamePanelTest, RevivalAndReveals) {
    Seat(0, 5, D::ROLE_HEALER);
    // Seat 4 is hanged first so that there is somebody to revive. GAME_ALIVE gives the seat and a
    // time of 4 s, and the revival has landed after 2.1 s.
    Feed({D::GAME_DEAD, D::DEAD_HANG, 4, 2});
    Feed({D::GAME_ALIVE, 4, 4});
    c.Wait(2.1);
    EXPECT_FALSE(S(4).isDead);
    Feed({D::GAME_SHOWROLE, 1, D::ROLE_SORCERER});
    EXPECT_EQ(S(1).BackClass, D::ROLE_SORCERER);
    // Only the side is revealed here: the seat gets the Cosmos card, whereas GAME_SHOWROLE above
    // set the role itself.
    Feed({D::GAME_SHOWTEAM, 2, D::ROLE_EROS});
    EXPECT_EQ(S(2).roleCard->sprite, c.gm->tables.ImgRoleCosmos);
    // One message names both lovers, and each of the two seats gets the flag.
    Feed({D::GAME_SHOWLOVE, 3, 5});
    EXPECT_TRUE(S(3).LeftFlag->active());
    EXPECT_TRUE(S(5).LeftFlag->active());
    Feed({D::GAME_ROLEBLOCKED});
    EXPECT_EQ(g->midClass->text, Text("IDS_ROLEBLOCKED"));
}

TEST_F(GamePanelTest, DoneShowsWinnerRolesAndTheRewards) {
    Seat(0, 2, D::ROLE_HEALER);
    Played();
    // The roles stand in seat order, so seat 0 gets 7, seat 1 gets 1 and seat 2 gets 9. Kind 1
    // opens the plain end panel.
    Feed(protocol::game::Done{.winner = 1,
                              .countdown = 10,
                              .roles = {7, 1, 9},
                              .isWin = true,
                              .coins = 100,
                              .exp = 40,
                              .oldLevel = 3,
                              .oldExp = 50,
                              .oldLevelExp = 100,
                              .newLevel = 3,
                              .newExp = 90,
                              .newLevelExp = 100,
                              .kind = 1});
    EXPECT_FALSE(g->model.started);
    EXPECT_TRUE(Has(Played(), g->audioWinGood));
    EXPECT_EQ(S(1).BackClass, 1);
    EXPECT_EQ(S(2).BackClass, 9);
    EXPECT_TRUE(g->popUpGameEndPanel->active());
    EXPECT_FALSE(g->popUpGameEndRankPanel->active());
    c.Frames(2);
    EXPECT_EQ(g->midNotice->text, Text("IDS_WINNERGOODS"));
}

TEST_F(GamePanelTest, WinnerFourStillReadsTheRewardsWithoutAMessage) {
    Seat(0, 2, D::ROLE_HEALER);
    g->midNotice->text = "before";
    // Winner 4 has no central message, but the fields after it must still be read, or the end
    // panel would not open. Kind 2 adds the two ratings and the rank and opens the ranked panel.
    // An empty role list is accepted.
    Feed(protocol::game::Done{.winner = 4,
                              .countdown = 10,
                              .roles = {},
                              .isWin = false,
                              .coins = 10,
                              .exp = 5,
                              .oldLevel = 1,
                              .oldExp = 0,
                              .oldLevelExp = 100,
                              .newLevel = 1,
                              .newExp = 5,
                              .newLevelExp = 100,
                              .kind = 2,
                              .oldRating = 1190,
                              .newRating = 1210,
                              .rank = 2});
    c.Frames(2);
    EXPECT_EQ(g->midNotice->text, "before");
    EXPECT_TRUE(g->popUpGameEndRankPanel->active());
}

TEST_F(GamePanelTest, WinnerThreeLeavesAtOnceAndReadsNoMore) {
    Seat(0, 2, D::ROLE_HEALER);
    c.engine->prefs().SetString("UserID", "u");
    engine::LogCapture log;
    Feed({D::GAME_DONE, 3, 10});  // nothing after the countdown
    // The message ends after the countdown, so any further read would fail and log a drop. Leaving
    // has to happen before the roles and rewards are looked for.
    EXPECT_FALSE(log.Contains("dropped"));
    EXPECT_FALSE(c.gm->link.ServerGame->IsConnected());
    EXPECT_EQ(S(1).playerID, -1) << "the screen is reset";
    EXPECT_TRUE(c.gm->popUpConPanel->active());
    EXPECT_FALSE(g->popUpGameEndPanel->active());
}

TEST_F(GamePanelTest, BackButtonAsksDuringAMatchAndLeavesOtherwise) {
    Seat(0, 2, D::ROLE_HEALER);
    // The exit button is locked for the first seven seconds after the login, so the click must
    // come later to have an effect.
    c.Wait(7.1);
    g->exitButton->Click();
    EXPECT_TRUE(g->ExitPanel->active());
    EXPECT_TRUE(c.gm->link.ServerGame->IsConnected());
    g->ExitCancel();
    EXPECT_FALSE(g->ExitPanel->active());
    Feed({D::GAME_ROUND, D::TOUR_BRIGHT_SPEAKING, 10});
    // Each press gets a frame of its own, so that the three are handled one by one.
    for (int i = 0; i < 3; ++i) {
        c.engine->PressBack();
        c.Frame();
    }
    EXPECT_TRUE(g->ExitPanel->active()) << "the back key asks too";
    g->ExitConfirm();
    EXPECT_FALSE(c.gm->link.ServerGame->IsConnected());
    // 255 stands for no seat: confirming the exit resets the model as well as closing the
    // connection.
    EXPECT_EQ(g->model.self, 255);
}

TEST_F(GamePanelTest, BadMessagesAreAbandonedWhereTheyFailAndTheMatchGoesOn) {
    Seat(0, 3, D::ROLE_HEALER);
    struct Case {
        const char* what;
        FTServerCore::FPacket msg;
    };
    SeatFields far;
    far.seat = 12;
    SeatFields badMask;
    // Seat 7 is valid and free, so only the mask can make this message fail.
    badMask.seat = 7;
    badMask.mask = 250;
    std::vector<Case> cases;
    cases.push_back({"seat outside the table", UserIn(far)});
    cases.push_back({"mask outside the catalogue", UserIn(badMask)});
    cases.push_back({"truncated user-in", Game({D::GAME_USERIN, 3, 0})});
    cases.push_back({"gift outside the catalogue", Game({D::GAME_GIFT, 1, 2, 200})});
    cases.push_back({"emote outside the catalogue", Game({D::GAME_EMOTE, 1, 99, 0})});
    // Seats run from 0 to 9, so 10 is the first number past the end.
    cases.push_back({"voter outside", Game({D::GAME_VOTENEW, 10, 1})});
    cases.push_back({"role outside", Game({D::GAME_SHOWROLE, 1, 30})});
    cases.push_back({"leader outside", Game({D::GAME_ROUND, D::TOUR_LEADER_VOTED, 200, 5})});
    cases.push_back({"truncated dead", Game({D::GAME_DEAD, D::DEAD_GHOST})});
    cases.push_back({"empty game message", Game({})});
    for (auto& k : cases) {
        engine::LogCapture log;
        Feed(k.msg);
        // Counted instead of searched for, because one bad message must give exactly one drop
        // line: none would hide the fault, and two would mean that reading went on after it.
        EXPECT_EQ(std::count_if(
                      log.Lines().begin(), log.Lines().end(),
                      [](const std::string& l) { return l.find("dropped") != std::string::npos; }),
                  1)
            << k.what;
    }
    EXPECT_EQ(S(7).playerID, -1) << "a seat with a bad mask is not filled";
    EXPECT_EQ(g->model.tour, D::TOUR_LEADER_VOTED) << "the tour read before the fault stays";

    // The part before the fault stays applied: the first lover, the first ten roles.
    Feed({D::GAME_SHOWLOVE, 1, 11});
    EXPECT_TRUE(S(1).LeftFlag->active());
    // The 12 is the number of roles that follow, two more than there are seats. The first ten are
    // applied, the eleventh has no seat and ends the message, and so the rewards are not reached
    // and no end panel opens.
    auto done = Game({D::GAME_DONE, 0, 5, 12});
    for (int i = 0; i < 12; ++i) done.AddByte(D::ROLE_PHILOSOPHER);
    Feed(done);
    EXPECT_EQ(S(9).BackClass, D::ROLE_PHILOSOPHER);
    EXPECT_FALSE(g->popUpGameEndPanel->active());

    // Unknown and client-only sub-codes are ignored; the match goes on.
    engine::LogCapture log;
    for (std::uint8_t sub : {D::GAME_LEADER, D::GAME_VOTE, D::GAME_LEGENDKILL, D::GAME_CHALICE,
                             D::GAME_KICK, D::GAME_ROUND2, std::uint8_t(77)})
        Feed({sub, 1, 2, 3});
    // The three bytes after an ignored code stay unread, and unread bytes do not count as a fault.
    EXPECT_FALSE(log.Contains("dropped"));
    // A good message still works after all the bad ones, down to the buttons on the seats.
    Feed({D::GAME_ROUND, D::TOUR_BRIGHT_VOTING, 30, 0});
    EXPECT_TRUE(S(1).btnAction0->active());
}

TEST_F(GamePanelTest, ADropLineNamesTheMessageAndTheFieldAndKeepsWhatCameBefore) {
    Seat(0, 3, D::ROLE_HEALER);
    struct Case {
        const char* what;
        FTServerCore::FPacket msg;
        const char* line;
    };
    SeatFields badTomb;
    badTomb.seat = 7;
    badTomb.tomb = 250;
    // Each expected text is a part of the log line. The line gives the number of the message, the
    // field that failed and the reason, so a seat, a role and a table entry can be told apart.
    std::vector<Case> cases;
    cases.push_back(
        {"tomb", UserIn(badTomb), "game message 2: failed on 'tomb' (not in its table)"});
    cases.push_back({"legend victim", Game({D::GAME_DEAD, D::DEAD_LEGEND, 12, 1, 5}),
                     "failed on 'victim' (not a seat)"});
    cases.push_back({"team", Game({D::GAME_SHOWTEAM, 2, 40}), "failed on 'role' (not a role)"});
    for (auto& k : cases) {
        engine::LogCapture log;
        Feed(k.msg);
        EXPECT_TRUE(log.Contains(k.line)) << k.what;
    }
    // The tomb is found wrong before anything is put on the seat, so seat 7 stays empty and not
    // half filled.
    EXPECT_EQ(S(7).playerID, -1);
    EXPECT_TRUE(g->model.legendUsed) << "the Legend's shot is spent before its victim is read";
}

TEST_F(GamePanelTest, ColourSchemes) {
    struct Case {
        int color;
        bool ranked;
        int lastColor;
    };
    // Scheme 3 is the one tried both ways: it gives tint 0 in a plain room and 5 in a ranked one.
    // The order matters, since the last case leaves tint 4, which the unknown scheme below must
    // keep.
    for (Case k : {Case{0, false, 2}, Case{1, false, 1}, Case{2, false, 3}, Case{3, false, 0},
                   Case{3, true, 5}, Case{4, false, 5}, Case{5, false, 4}}) {
        g->model.room.ranked = k.ranked;
        g->ChangeColorGame(k.color);
        EXPECT_EQ(g->lastColor, k.lastColor) << k.color;
    }
    g->ChangeColorGame(9);
    EXPECT_EQ(g->lastColor, 4) << "an unknown scheme keeps the last tint";
    g->ChangeColorGame(BGColor::Aqua);
    // The background does not change at once; the wait lets it reach its final colour before the
    // exact comparison.
    c.Wait(0.6);
    EXPECT_EQ(c.gm->BackGround->color, ui::Color::FromBytes(171, 210, 239));
    EXPECT_EQ(g->exitButton->color, ui::Color::FromBytes(255, 222, 0));
}

TEST_F(GamePanelTest, InviteAsksForTheFriendList) {
    g->ShowInviteFriends();
    // The request is just the two codes with no fields after them.
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{D::FT_FRIEND, D::FRIEND_LIST}}));
}

TEST_F(GamePanelTest, StaleRoutinesDoNotReachTheNextRoom) {
    Seat(0, 3, D::ROLE_HEALER);
    // This revival would land at half of its 6 s, long after the next login has replaced the room.
    Feed({D::GAME_ALIVE, 1, 6});
    Feed(Login(D::ROOM_NORMAL));  // a new room before the revival landed
    SeatFields s;
    s.seat = 1;
    // The new player on seat 1 arrives dead, so a revival left over from the old room would bring
    // the wrong player back to life. The 4 s wait goes past the moment when it would have landed.
    s.dead = 1;
    Feed(UserIn(s));
    c.Wait(4);
    EXPECT_TRUE(S(1).isDead);
    EXPECT_EQ(g->midNotice->text, Text("IDS_WAITINGPLAYERS"));
}

TEST_F(GamePanelTest, GameMessagesReachTheScreenThroughTheMainLoop) {
    // The main loop delivers to the panel held by the navigator. If that were not g, the checks
    // below would look at a screen that got nothing.
    ASSERT_EQ(c.gm->navigator.PanelSlot<GamePanel>(), g);
    // Receive only queues the message; the frames below run the loop that handles it. The login
    // has to come first, as a new room starts from empty seats.
    c.Receive(Login(D::ROOM_RANKED, "via-queue"));
    SeatFields s;
    s.seat = 3;
    c.Receive(UserIn(s));
    c.Frames(2);
    EXPECT_EQ(g->model.room.code, "via-queue");
    EXPECT_TRUE(g->model.room.ranked);
    EXPECT_EQ(S(3).playerID, 3);
}

TEST_F(GamePanelTest, LostConnectionResetsTheMatchScreen) {
    Seat(0, 3, D::ROLE_HEALER);
    // Sets the flag that the main loop looks at, so the reset comes with the next frames and not
    // from this line.
    c.gm->link.disconnected = true;
    c.Frames(2);
    EXPECT_EQ(S(1).playerID, -1);
    // 3 is the tint that scheme 2 leaves behind in the colour table above, not the number of a
    // scheme.
    EXPECT_EQ(g->lastColor, 3) << "the Black scheme";
    EXPECT_TRUE(c.gm->popUpConnectionLostPanel->active());
}
