#include <set>

#include "MatchFixture.h"

using namespace qvtest;

using PlayerFrameTest = MatchFixture;

// The marks belong to the shown text only. GetName returns the bare nick, with or without the
// colour tag, so that text built from it carries no marks.
TEST_F(PlayerFrameTest, ModeratorMarksShowButGetNameLeavesThemOut) {
    PlayerFrame& s = S(0);
    EXPECT_EQ(s.GetName(true), "") << "an empty seat has no coloured name";
    EXPECT_EQ(s.txtName->text, "Waiting");
    s.ChangeName("Bob", 3, true);
    s.ChangeColor(0);
    // The bytes are the UTF-8 form of a filled circle. The literal is split because the B of Bob
    // is a hex digit and would otherwise be read as part of the escape before it.
    EXPECT_EQ(s.txtName->text,
              "\xE2\x97\x8F"
              "Bob"
              "\xE2\x97\x8F");
    EXPECT_EQ(s.GetName(false), "Bob");
    // The tag holds seat 0's colour with full alpha: FF 07 3A is 255, 7, 58, the same colour that
    // voter 0's marker takes.
    EXPECT_EQ(s.GetName(true), "<color=#FF073AFF>Bob</color>");
    EXPECT_EQ(s.nickQueue, 3);
}

// The leader's mark and the vote tick share one flag image. A leader who votes gets a combined
// sprite and falls back to the plain leader sprite, while on another seat the flag is hidden when
// the vote is cleared.
TEST_F(PlayerFrameTest, LeaderMarkSurvivesVoteResetOtherSeatsHideIt) {
    PlayerFrame& leader = S(1);
    PlayerFrame& other = S(2);
    leader.ShowLeader(true);
    leader.ShowVote(true);
    EXPECT_EQ(leader.MidFlag->sprite, leader.imgLeaderVoteTick);
    leader.ShowVote(false);
    EXPECT_TRUE(leader.MidFlag->active());
    EXPECT_EQ(leader.MidFlag->sprite, leader.imgLeader);
    other.ShowVote(true);
    EXPECT_TRUE(other.MidFlag->active());
    EXPECT_EQ(other.MidFlag->sprite, other.imgVoteTick);
    other.ShowVote(false);
    EXPECT_FALSE(other.MidFlag->active());
}

TEST_F(PlayerFrameTest, VoteMarkersTakeVoterColoursUpToTheSlots) {
    PlayerFrame& s = S(3);
    // An int argument adds a marker for that voter, while a bool switches the seat's own tick, so
    // the type of the argument decides which ShowVote runs.
    for (int voter = 0; voter < 10; ++voter) s.ShowVote(voter);
    s.ShowVote(4);  // one more than there are slots: not shown
    // Eleven calls were made, but LastVote stops at the number of slots, so it never points past
    // the end of Votes.
    EXPECT_EQ(s.LastVote, PlayerFrame::kVoteSlots);
    EXPECT_EQ(s.Votes[0]->color, ui::Color::FromBytes(255, 7, 58));
    EXPECT_EQ(s.Votes[9]->color, ui::Color::FromBytes(251, 255, 255));
    s.HideVote();
    EXPECT_EQ(s.LastVote, 0);
    for (auto* v : s.Votes) EXPECT_FALSE(v->active());
}

TEST_F(PlayerFrameTest, CardsRolesSidesAndDemons) {
    PlayerFrame& s = S(4);
    const auto& t = c.gm->tables;
    s.ShowRole(6);
    c.Wait(0.3);
    // ShowRole turns the card over, and the wait lets the turn finish before the side and the
    // sprite are read.
    EXPECT_FALSE(s.isFront);
    EXPECT_TRUE(s.BackSide->active());
    EXPECT_EQ(s.roleCard->sprite, t.RoleCardAt(6)->RoleCardImage);
    // A side card does not cover a known role, yet the card still turns.
    s.BackClick(false);
    c.Wait(0.3);
    s.ShowSide(1);
    c.Wait(0.3);
    EXPECT_FALSE(s.isFront);
    EXPECT_EQ(s.roleCard->sprite, t.RoleCardAt(6)->RoleCardImage);
    s.ShowDemon(false);
    // ShowDemon gives up the known role: BackClass goes back to -1 and the card shows the image of
    // role 0 or, for true, the chaos image with a red name.
    EXPECT_EQ(s.BackClass, -1);
    EXPECT_EQ(s.roleCard->sprite, t.RoleCardAt(0)->RoleCardImage);
    s.ShowDemon(true);
    EXPECT_EQ(s.txtName->color, ui::Color::FromBytes(217, 26, 42));
    EXPECT_EQ(s.roleCard->sprite, t.ImgRoleChaos);
    // A role number outside the cards changes nothing.
    s.ShowRole(40);
    EXPECT_EQ(s.BackClass, -1);
}

TEST_F(PlayerFrameTest, GiftMarkersEmotesAndRevivalWhileDisconnected) {
    PlayerFrame& s = S(5);
    s.ShowGift(2);
    const std::string shown = s.RightFlag->sprite;
    // 255 stands for no gift. It leaves the marker already on show alone, so a later message
    // without a gift does not remove it.
    s.ShowGift(255);
    EXPECT_TRUE(s.RightFlag->active());
    EXPECT_EQ(s.RightFlag->sprite, shown);

    s.ChangeColor(5);
    s.OpenFrame(true);
    s.isConnected = true;
    s.KillPlayer(false);
    s.ShowEmote(0, 1);
    EXPECT_TRUE(s.EmoteArea->active());
    // The emote takes the place of the mask while it runs, and the mask comes back when it ends,
    // within the 3.1 seconds waited below.
    EXPECT_FALSE(s.MaskArea3D->active());
    const std::string first = s.EmoteArea->sprite;
    s.ShowEmote(0, 2);  // one is running: dropped
    EXPECT_EQ(s.EmoteArea->sprite, first);
    c.Wait(3.1);
    EXPECT_FALSE(s.EmoteArea->active());
    EXPECT_TRUE(s.MaskArea3D->active());

    // The order matters: the player goes away first, then dies and is revived, so the revival has
    // to respect the disconnected state.
    s.Disconnected(true);
    s.KillPlayer(true);
    s.KillPlayer(false);
    EXPECT_TRUE(s.FrameDCDie->active()) << "a revived player who is away stays darkened";
    EXPECT_TRUE(s.imgDC->active());
}

TEST_F(PlayerFrameTest, GiftFliesFromSenderAndLandsOnTheReceiver) {
    PlayerFrame& from = S(0);
    PlayerFrame& to = S(7);
    // The flying gift is a temporary child of the panel, so the child count shows both that it was
    // made and that it was removed after landing.
    const size_t before = g->children().size();
    to.ShowGift(1, from);
    EXPECT_FALSE(to.RightFlag->active());
    EXPECT_EQ(g->children().size(), before + 1);
    c.Wait(1.1);
    EXPECT_EQ(g->children().size(), before) << "the flying copy is gone";
    EXPECT_TRUE(to.RightFlag->active());
    EXPECT_EQ(to.RightFlag->sprite, c.gm->tables.GiftAt(1)->texture);
}

TEST_F(PlayerFrameTest, ResetStateEmptiesTheSeat) {
    Seat(2, 3);
    PlayerFrame& s = S(2);
    s.ShowLove(true);
    s.ShowLeader(true);
    s.ShowRole(3);
    // The turn to the role side has to finish first, so that the reset starts from a card lying on
    // its back and must turn it to the front again.
    c.Wait(0.3);
    s.ResetState(false);
    c.Wait(0.3);
    EXPECT_EQ(s.playerID, -1);
    EXPECT_TRUE(s.isDead);
    EXPECT_TRUE(s.isFront);
    EXPECT_EQ(s.txtName->text, "Waiting");
    EXPECT_TRUE(s.Empty->active());
    EXPECT_FALSE(s.imgPlayerColor->active());
    EXPECT_FALSE(s.MaskArea3D->active());
    EXPECT_FALSE(s.LeftFlag->active());
    EXPECT_FALSE(s.MidFlag->active());
    EXPECT_FALSE(s.FrameDCDie->active() && s.imgDC->active())
        << "an empty seat shows no disconnected icon";
    EXPECT_FALSE(s.EmptyAdd->active());
}

TEST_F(PlayerFrameTest, OnlyAnEmptyOfflineSeatOffersTheAddMarker) {
    PlayerFrame& s = S(4);
    // The argument says whether the seat belongs to local play; true allows the add marker, false
    // rules it out.
    s.ResetState(true);
    EXPECT_TRUE(s.EmptyAdd->active()) << "an empty seat of local play can be filled";
    s.OpenFrame(true);
    EXPECT_FALSE(s.EmptyAdd->active()) << "a seated player's seat must not open the seating screen";
    s.OpenFrame(false);
    EXPECT_TRUE(s.EmptyAdd->active());
    s.ResetState(false);
    EXPECT_FALSE(s.EmptyAdd->active()) << "online seats never offer it";
}

TEST_F(PlayerFrameTest, AnEmptySeatShowsOnlyTheWaitingCard) {
    Seat(2, 3);  // seats 2 to 5 taken
    // What an empty seat may show: the face-down front with the default
    // cosmetics, the name "Waiting" and the waiting overlay.
    const std::set<std::string> allowed = {"FrontSide", "btnFront",  "frameBG",  "frameOut",
                                           "txtName",   "speaker",   "Votes",    "EmptyMid",
                                           "Empty",     "namePlate", "seatBadge"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        PlayerFrame& s = S(i);
        const bool taken = i >= 2 && i <= 5;
        // Seat(2, 3) puts the player on seat 2 and three others on 3, 4 and 5, so only those four
        // may offer a profile.
        EXPECT_EQ(s.btnProfile->ActiveInTree(), taken);
        if (taken) continue;
        // Only direct children are checked, by their own active flag, so a new part that stays on
        // in an empty seat fails here until its name is added to the allowed set.
        for (const auto& part : s.children()) {
            if (!part->active()) continue;
            EXPECT_TRUE(allowed.count(part->name())) << part->name();
        }
        // Click must report false for a button that is not on show, so an empty seat cannot open a
        // profile.
        EXPECT_FALSE(s.btnProfile->Click());
    }
}

TEST_F(PlayerFrameTest, ProfileButtonOnlyOnOccupiedOnlineSeats) {
    PlayerFrame& s = S(6);
    s.ChangeColor(6);
    s.OpenFrame(true);
    EXPECT_TRUE(s.btnProfile->active());
    // A player leaving before the start empties the seat again.
    s.ResetState(false);
    EXPECT_FALSE(s.btnProfile->active());
    // A local player has no profile to open.
    s.ResetState(true);
    s.OpenFrame(true);
    EXPECT_FALSE(s.btnProfile->active());
}

// The seat is first given an online card and then a local one. The second replaces nick, mask and
// the dead state, while level and frame stay from the first because they travel in the profile.
TEST_F(PlayerFrameTest, ACardWithoutProfileSeatsTheNameAndMaskAndKeepsTheRest) {
    PlayerFrame& s = S(4);
    match::SeatCard online;
    online.nick = "Ana";
    online.mask = 2;
    online.profile = match::SeatProfile{.connected = true, .frame = 1, .level = 7, .about = "hi"};
    s.ShowCard(online);
    EXPECT_EQ(s.GetName(false), "Ana");
    EXPECT_EQ(s.Level, 7);
    EXPECT_EQ(s.LastFrame, 1);
    EXPECT_EQ(s.About, "hi");

    match::SeatCard local;
    local.nick = "Bob";
    local.mask = 3;
    local.dead = true;
    s.ShowCard(local);
    EXPECT_EQ(s.GetName(false), "Bob");
    EXPECT_EQ(s.LastMask, 3);
    EXPECT_TRUE(s.isDead);
    EXPECT_EQ(s.Level, 7) << "local play has no profile to show";
    EXPECT_EQ(s.LastFrame, 1);
}

// A name keeps to one line of its plate: shrunk to the floor at most, then
// cut with an ellipsis; the chat and the messages still take it whole.
TEST_F(PlayerFrameTest, ANameFitsItsPlateOnOneLine) {
    PlayerFrame& s = S(1);
    const float width = s.txtName->size.x;
    struct Case {
        std::string name;
        bool moderator;
        bool shrunk, cut;
    };
    const Case cases[] = {{"Bob", false, false, false},
                          {"Abcdefghijk", false, true, false},
                          {"Abcdefghijk", true, true, true},
                          {"Şşşşşşşşşşşşşşşşşşşş", false, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        s.ChangeName(k.name, 0, k.moderator);
        s.ChangeColor(1);
        EXPECT_FALSE(s.txtName->wrap);
        EXPECT_EQ(s.txtName->fontSize < PlayerFrame::kNameFont, k.shrunk);
        EXPECT_GE(s.txtName->fontSize, PlayerFrame::kNameFloor);
        const std::string& t = s.txtName->text;
        const std::string ellipsis = "\xE2\x80\xA6";
        const bool cut = t.size() >= ellipsis.size() &&
                         t.compare(t.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
        EXPECT_EQ(cut, k.cut) << t;
        // At a wide bold glyph's width (0.72 of the size) the line fits.
        size_t chars = 0;
        for (unsigned char ch : t) chars += (ch & 0xC0) != 0x80 ? 1 : 0;
        EXPECT_LE(0.72f * s.txtName->fontSize * static_cast<float>(chars), width + 0.01f);
        EXPECT_EQ(s.GetName(false), k.name);
        EXPECT_NE(s.GetName(true).find(k.name), std::string::npos);
    }
}

// A turned card names the role under its picture, in letters a phone reads;
// the face-down card names nothing, a side card its camp.
TEST_F(PlayerFrameTest, TheBackWritesTheRoleUnderItsCard) {
    PlayerFrame& s = S(4);
    s.ShowRole(D::ROLE_POLITICIAN);
    c.Wait(0.3);
    EXPECT_TRUE(s.txtRole->ActiveInTree());
    EXPECT_EQ(s.txtRole->text, "Politician");
    // Seats are drawn at 0.8: at least 22 canvas units, as the chat's body text.
    EXPECT_GE(s.txtRole->fontSize * s.WorldScale().y, 22.0f);
    EXPECT_GE(ui::Contrast(s.txtRole->color, s.rolePlate->color), 4.5);
    s.ShowDemon(false);
    EXPECT_FALSE(s.rolePlate->active());
    s.ShowSide(1);
    EXPECT_EQ(s.txtRole->text, c.gm->GetText("IDS_CAMPCHAOS"));
    s.HideRole();
    s.ShowSide(6);
    EXPECT_EQ(s.txtRole->text, c.gm->GetText("IDS_CAMPCOSMOS"));
}

// The lovers' mark is a heart drawn as shapes on its own plate, inside the
// seat and clear of the leader's crown and the profile button.
TEST_F(PlayerFrameTest, TheLoversMarkIsAHeartOnItsPlate) {
    PlayerFrame& s = S(2);
    s.ShowLove(true);
    s.ShowLeader(true);
    EXPECT_TRUE(s.LeftFlag->sprite.empty()) << "drawn, not a stand-in picture";
    for (const char* part : {"heart", "lobeL", "lobeR"}) EXPECT_NE(s.LeftFlag->Find(part), nullptr);
    const ui::Rect seat = s.WorldRect(), mark = s.LeftFlag->WorldRect();
    EXPECT_TRUE(mark.x >= seat.x && mark.x + mark.w <= seat.x + seat.w && mark.y >= seat.y &&
                mark.y + mark.h <= seat.y + seat.h);
    EXPECT_GE(mark.w, 24.0f);
    const auto apart = [](const ui::Rect& a, const ui::Rect& b) {
        return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
    };
    EXPECT_TRUE(apart(mark, s.leaderMark->Find("tabRim")->WorldRect()));
    EXPECT_TRUE(apart(mark, s.btnProfile->WorldRect()));
}

// An action's label keeps to one line of its button, the narrow pair's too;
// one too long even at the floor takes two lines and is never cut.
TEST_F(PlayerFrameTest, ActionLabelsFitTheirButtons) {
    PlayerFrame& s = S(3);
    for (const std::string label : {"Vote", "Captive", "Follow", "Hang"}) {
        SCOPED_TRACE(label);
        s.SetActionLabel(1, label);
        EXPECT_EQ(s.txtAction1->text, label);
        EXPECT_FALSE(s.txtAction1->wrap);
        EXPECT_LE(0.72f * s.txtAction1->fontSize * static_cast<float>(label.size()),
                  s.txtAction1->size.x + 0.01f);
    }
    s.SetActionLabel(2, "Interrogate them");
    EXPECT_EQ(s.txtAction2->text, "Interrogate them");
    EXPECT_TRUE(s.txtAction2->wrap);
    s.SetActionLabel(0, "Interrogate them");
    EXPECT_FALSE(s.txtAction0->wrap) << "the wide button holds it on one line";
}
