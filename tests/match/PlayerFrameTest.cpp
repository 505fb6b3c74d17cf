/*
 * Calls the seat widgets of the match screen directly and checks the sprites, texts and active
 * parts they end up with. Most tests work on a seat nobody has taken, and two first fill a table
 * through the fixture's Seat. Card turns, emotes and flying gifts run over time, so a test has to
 * wait for them before it looks at the result. The fixture is built anew for every test, so no
 * seat state passes from one to the next.
 */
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
