// Another player's profile pop-up: from a scripted friend-profile reply (what
// it shows, accepting a pending request, a reply nobody asked for) and from a
// seat of a live match against a scripted game server (befriend, mute and
// report that player).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "match/SidePanels.h"
#include "net/Define.h"
#include "protocol/Friend.h"
#include "services/LanguageLabel.h"
#include "session/FakeServer.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/TestClient.h"
#include "social/PopUpProfilePanel.h"
#include "tests/match/MatchFixture.h"
#include "voice/VoiceService.h"

namespace {

namespace D = FTServerCore::Define;
namespace friends = protocol::friends;
using Bytes = std::vector<std::uint8_t>;

// Sets byte 15 and nothing else, so Id(9) and Id(4) differ in that one byte.
FTServerCore::Guid Id(std::uint8_t last) {
    FTServerCore::Guid g;
    g.bytes[15] = last;
    return g;
}

// Builds the frame a test expects: the head bytes, then the raw id bytes. The vector gets its full
// size first because std::copy writes in place and doesn't grow it; with a two-byte head the id
// starts at offset 2.
Bytes WithId(std::initializer_list<std::uint8_t> head, const FTServerCore::Guid& id) {
    Bytes b(head.size() + id.bytes.size());
    std::copy(head.begin(), head.end(), b.begin());
    std::copy(id.bytes.begin(), id.bytes.end(),
              b.begin() + static_cast<std::ptrdiff_t>(head.size()));
    return b;
}

// The baseline reply; tests change single fields in a copy. The numbers are picked to be told
// apart on screen: exp 25 of levelExp 100 fills the bar to 0.25, winRatio 537 counts tenths of a
// percent and reads 53.7%, nickQueue 7 becomes #0007. showRank is left alone, and the level shows
// instead of the badge.
friends::Profile Reply() {
    friends::Profile m;
    m.nick = "bob";
    m.nickQueue = 7;
    m.mask = 3;
    m.frame = 2;
    m.background = 1;
    m.level = 5;
    m.exp = 25;
    m.levelExp = 100;
    m.bestRole = D::ROLE_EROS;
    m.winRatio = 537;
    m.about = "hello";
    return m;
}

// A client connected to its own scripted lobby server. The server is declared before the client
// because the client's initialiser reads its port, and members are built in order of declaration.
struct Lobby {
    qvtest::FakeServer server;
    qvtest::TestClient c{server.port()};
    std::size_t seen = 0;
    Lobby() {
        c.Frame();
        EXPECT_TRUE(c.gm->link.Lobby().Connect());
        // Connect reports the client's side; this waits until the server has counted the
        // connection too.
        EXPECT_TRUE(server.WaitConnections(1));
    }
    PopUpProfilePanel& Pop() { return *c.gm->navigator.Find<PopUpProfilePanel>(); }
    // Runs a frame after the reply arrives, so a test can check the panel on its next line.
    void Feed(const friends::Profile& m) {
        c.Receive(protocol::Encode(m));
        c.Frame();
    }
    // Sends a marker frame last and reads up to it. One connection keeps its order, so whatever
    // was sent earlier has arrived by then, and an empty result means nothing was sent rather than
    // not yet received.
    std::vector<Bytes> Sent() {
        c.gm->link.SendLobby(qvtest::Msg({250, 238}));
        return server.FramesUpToMarker(0, seen);
    }
};

TEST(PopUpProfileFromFriends, AskingSendsTheIdAndTheReplyShowsThePlayer) {
    Lobby l;
    PopUpProfilePanel& pop = l.Pop();
    pop.AskProfile(Friend{Id(9), "bob", 1});
    // Reading the request here also moves past it, so the later check for an empty list covers
    // only what the buttons' methods send.
    EXPECT_EQ(l.Sent(), (std::vector<Bytes>{WithId({D::FT_FRIEND, D::FRIEND_PROFILE}, Id(9))}));
    EXPECT_FALSE(pop.ActiveInTree()) << "nothing shows before the reply";

    l.Feed(Reply());
    ASSERT_TRUE(pop.ActiveInTree());
    // -1 stands for no seat; a pop-up opened from a match holds the seat number here.
    EXPECT_EQ(pop.playerID, -1);
    EXPECT_EQ(pop.txtName->text, "<noparse>bob#0007</noparse>");
    EXPECT_EQ(pop.txtLevel->text, "5");
    EXPECT_FALSE(pop.imgRank->active());
    EXPECT_EQ(pop.lblLevel->text, "Level");
    EXPECT_EQ(pop.imgMask->sprite, "mask_3");
    EXPECT_EQ(pop.imgFrame->sprite, "frame_2_out");
    EXPECT_EQ(pop.imgBackGround->sprite, "frame_1_back") << "the background is a frame's back";
    EXPECT_EQ(pop.txtBestRole->text, "EROS");
    EXPECT_EQ(pop.txtWinRatio->text, "53.7%");
    EXPECT_EQ(pop.txtAbout->text, "<noparse>hello</noparse>");
    // The bar needs time to reach its final value, exp / levelExp = 25 / 100 = 0.25.
    l.c.Wait(1.1);
    EXPECT_FLOAT_EQ(pop.sliderLevel->fillAmount, 0.25f);
    // Off a match there is no seat to befriend, mute or report, and an
    // online friend has no request to answer.
    EXPECT_FALSE(pop.btnAddPlayer->interactable);
    EXPECT_FALSE(pop.btnMutePlayer->interactable);
    EXPECT_FALSE(pop.btnReportPlayer->interactable);
    EXPECT_FALSE(pop.btnAcceptFriend->active());
    // The methods are called directly, past the disabled buttons, to show that they send nothing
    // by themselves when there is no seat.
    pop.AddPlayer();
    pop.ReportPlayer();
    EXPECT_TRUE(l.Sent().empty());

    // A player who shows the rank: the badge in place of the level.
    pop.AskProfile(Friend{Id(9), "bob", 1});
    friends::Profile ranked = Reply();
    ranked.showRank = 1;
    ranked.rank = 4;
    // The pop-up still holds level "5" from the first reply, so the empty level text below proves
    // that switching to the badge clears it.
    l.Feed(ranked);
    EXPECT_TRUE(pop.txtLevel->text.empty());
    EXPECT_TRUE(pop.imgRank->active());
    EXPECT_EQ(pop.imgRank->sprite, "rank_4");
    EXPECT_EQ(pop.lblLevel->text, "Rank");

    l.c.Find<ui::Button>("popUpProfilePanel/box/btnClose")->Click();
    EXPECT_FALSE(pop.ActiveInTree());
}

TEST(PopUpProfileFromFriends, APendingRequestIsAcceptedOrRefusedOnTheLobbySocket) {
    struct Case {
        const char* name;
        bool accept;
        // The second byte of the frame the button must send.
        std::uint8_t sub;
    };
    for (const Case& k :
         {Case{"accept", true, D::FRIEND_ACCEPT}, Case{"refuse", false, D::FRIEND_REMOVE}}) {
        SCOPED_TRACE(k.name);
        // A new client and server per case, so no frame or open pop-up carries over from the case
        // before.
        Lobby l;
        PopUpProfilePanel& pop = l.Pop();
        // The 3 marks a request waiting for an answer; the friend made with 1 in the test above
        // gets no accept button.
        pop.AskProfile(Friend{Id(4), "bob", 3});
        l.Feed(Reply());
        ASSERT_TRUE(pop.btnAcceptFriend->active());
        ASSERT_TRUE(pop.btnDenyFriend->active());
        (k.accept ? pop.btnAcceptFriend : pop.btnDenyFriend)->Click();
        EXPECT_FALSE(pop.ActiveInTree());
        // Nothing was read from the server before this, so the question and the answer both
        // appear, in that order.
        EXPECT_EQ(l.Sent(), (std::vector<Bytes>{WithId({D::FT_FRIEND, D::FRIEND_PROFILE}, Id(4)),
                                                WithId({D::FT_FRIEND, k.sub}, Id(4))}));
    }
    // A request from another nick than the one shown offers nothing.
    Lobby l;
    // The reply names bob while the request is listed under carol, so answering it would accept
    // somebody other than the player on screen.
    l.Pop().AskProfile(Friend{Id(4), "carol", 3});
    l.Feed(Reply());
    EXPECT_FALSE(l.Pop().btnAcceptFriend->active());
}

TEST(PopUpProfileFromFriends, TagsAndOverlongTextsShowLiterallyAndAProfileNobodyAskedForIsRefused) {
    Lobby l;
    PopUpProfilePanel& pop = l.Pop();
    // Starts before the first reply, since the line counts below matter: one line after the first
    // refusal and two after the second also show that the long but valid profile logs nothing.
    engine::LogCapture log;
    l.Feed(Reply());
    EXPECT_FALSE(pop.ActiveInTree());
    EXPECT_TRUE(log.Contains("FRIEND_PROFILE refused: no profile was asked for"));
    EXPECT_EQ(log.Lines().size(), 1u);

    // One reply per question: a second one is refused too.
    pop.AskProfile(Friend{Id(1), "x", 1});
    friends::Profile m = Reply();
    m.nick = "<color=#FF0000FF>" + std::string(500, 'n');
    m.about = "</noparse><size=200>big\n" + std::string(5000, 'a');
    l.Feed(m);
    ASSERT_TRUE(pop.ActiveInTree());
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(pop.txtName->text.rfind("<noparse><color=#FF0000FF>", 0), 0u);
    EXPECT_LT(pop.txtName->text.size(), 120u) << "a long nick is cut";
    // The typed closing tag is split after its "<": that character ends one noparse run and the
    // rest begins the next, so the text can't close the run itself. The line break turns into a
    // space.
    EXPECT_EQ(pop.txtAbout->text.rfind("<noparse><</noparse><noparse>/noparse><size=200>big a", 0),
              0u);
    EXPECT_LT(pop.txtAbout->text.size(), 300u) << "a long about text is cut";
    pop.ClosePanel();
    l.Feed(Reply());
    EXPECT_FALSE(pop.ActiveInTree());
    EXPECT_EQ(log.Lines().size(), 2u);

    // A profile naming a mask the client does not have is dropped whole.
    pop.AskProfile(Friend{Id(1), "x", 1});
    m = Reply();
    // The profile was asked for just above, so the refusal can come only from the mask and not
    // from a missing question.
    m.mask = 200;
    l.Feed(m);
    EXPECT_FALSE(pop.ActiveInTree());
    EXPECT_TRUE(log.Contains("mask"));
}

// A voice participant whose local mute the test can see.
struct FakeParticipant : voice::Participant {
    // Account returns a reference, so the id has to be a member that lives as long as the
    // participant.
    voice::AccountId id;
    bool muted = false;
    const voice::AccountId& Account() const override { return id; }
    bool IsSelf() const override { return false; }
    bool SpeechDetected() const override { return false; }
    double AudioEnergy() const override { return 0; }
    bool LocalMute() const override { return muted; }
    void SetLocalMute(bool m) override { muted = m; }
};

// Seats, the game panel and the sent frames come from the match fixture; this adds only the lookup
// of the pop-up.
struct SeatProfile : qvtest::MatchFixture {
    PopUpProfilePanel& Pop() { return *c.gm->navigator.Find<PopUpProfilePanel>(); }
};

TEST_F(SeatProfile, TheSeatsProfileButtonOpensThatPlayersProfile) {
    Seat(0, 2);
    ASSERT_TRUE(S(1).btnProfile->ActiveInTree());
    S(1).btnProfile->Click();
    PopUpProfilePanel& pop = Pop();
    ASSERT_TRUE(pop.ActiveInTree());
    EXPECT_EQ(pop.playerID, 1);
    EXPECT_EQ(pop.txtName->text, "<noparse>P1#0004</noparse>");
    EXPECT_EQ(pop.txtLevel->text, "7");
    EXPECT_EQ(pop.txtBestRole->text, "LEGEND");
    EXPECT_EQ(pop.txtWinRatio->text, "5.5%");
    EXPECT_EQ(pop.txtAbout->text, "<noparse>hi</noparse>");
    EXPECT_EQ(pop.imgBackGround->sprite, "frame_2_back");
    EXPECT_TRUE(pop.btnAddPlayer->interactable);
    EXPECT_TRUE(pop.btnMutePlayer->interactable);
    EXPECT_TRUE(pop.btnReportPlayer->interactable);
    EXPECT_FALSE(pop.btnAcceptFriend->active());

    // Befriending goes to the game server with the seat.
    pop.btnAddPlayer->Click();
    // In a match the player is named by a one-byte seat number, here 1, where the lobby frames
    // carry the whole id.
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{D::FT_FRIEND, D::FRIEND_ADD, 1}}));

    // The player's own seat offers nothing.
    pop.ClosePanel();
    S(0).btnProfile->Click();
    ASSERT_TRUE(pop.ActiveInTree());
    EXPECT_EQ(pop.playerID, 0);
    EXPECT_FALSE(pop.btnAddPlayer->interactable);
    EXPECT_FALSE(pop.btnMutePlayer->interactable);
    EXPECT_FALSE(pop.btnReportPlayer->interactable);
}

TEST_F(SeatProfile, MuteFlipsTheSeatsVoiceAndReportOpensTheFormForThatSeat) {
    Seat(0, 2);
    FakeParticipant voice;
    // Muted before the pop-up opens, so the first click has to unmute. That shows the button flips
    // the current state instead of always setting mute.
    voice.muted = true;
    S(2).participant = static_cast<voice::Participant*>(&voice);
    S(2).btnProfile->Click();
    PopUpProfilePanel& pop = Pop();
    EXPECT_EQ(pop.imgMute->sprite, "SoundOff") << "the icon shows the mute as it stands";
    pop.btnMutePlayer->Click();
    EXPECT_FALSE(voice.muted);
    EXPECT_EQ(pop.imgMute->sprite, "SoundOn");
    pop.btnMutePlayer->Click();
    EXPECT_TRUE(voice.muted);
    EXPECT_EQ(pop.imgMute->sprite, "SoundOff");

    // A seat without a participant: the icon stays, and muting does nothing.
    pop.ClosePanel();
    S(1).btnProfile->Click();
    // The picture is the one left from seat 2; without a participant there is no state to draw.
    EXPECT_EQ(pop.imgMute->sprite, "SoundOff");
    pop.btnMutePlayer->Click();
    EXPECT_EQ(pop.imgMute->sprite, "SoundOff");

    // Report: the form opens for that seat with every cause cleared.
    g->popUpReportPanel->spam->SetIsOn(true);
    pop.btnReportPlayer->Click();
    EXPECT_FALSE(pop.ActiveInTree()) << "the profile makes way for the form";
    ASSERT_TRUE(g->popUpReportPanel->ActiveInTree());
    EXPECT_EQ(g->popUpReportPanel->playerID, 1);
    EXPECT_FALSE(g->popUpReportPanel->spam->isOn());
    EXPECT_TRUE(SentNow().empty()) << "the form sends only when told to";

    // A new room closes the pop-up.
    S(1).btnProfile->Click();
    g->PrepareRoomOnline(false);
    EXPECT_FALSE(pop.ActiveInTree());
}

}  // namespace
