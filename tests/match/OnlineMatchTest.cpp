// The online match model without a screen: what a phase does to the state
// and to the microphone, and the reset for a new room.
#include <gtest/gtest.h>

#include "match/ChatLog.h"
#include "match/OnlineMatch.h"
#include "net/Define.h"

namespace D = FTServerCore::Define;
using match::OnlineMatch;
using match::PhaseSound;

// Mute depends on the phase and on whether the player is out: the leader's speech leaves a living
// player's microphone open and mutes one who is out, while the dark phases mute a living player as
// well.
TEST(OnlineMatch, APhaseMutesTheTalkOfThoseWithoutALivingSeatAndEveryoneAtNight) {
    struct Case {
        uint8_t tour;
        bool selfOut;
        bool mute;
        bool night;
        PhaseSound sound;
    };
    const Case cases[] = {
        {D::TOUR_ROLE_ASSIGNED, false, true, false, PhaseSound::None},
        {D::TOUR_LEADER_SPEAKING, false, false, false, PhaseSound::TourLeader},
        {D::TOUR_LEADER_SPEAKING, true, true, false, PhaseSound::TourLeader},
        {D::TOUR_DARK, false, true, true, PhaseSound::TourDark},
        {D::TOUR_DARK_VOTING, false, true, true, PhaseSound::TourInDark},
        {D::TOUR_BRIGHT_SPEAKING, false, false, true, PhaseSound::None},  // still night
        {D::TOUR_BRIGHT, false, true, false, PhaseSound::TourBright},
        {D::TOUR_DEFEND_1, false, false, false, PhaseSound::TourDefend},
        {D::TOUR_DEFEND_VOTING, true, true, false, PhaseSound::TourVote},
    };
    // One model runs through all the rows, so their order matters. The bright speaking row expects
    // night only because the dark voting before it set it, and the bright phase after it ends the
    // night.
    OnlineMatch m;
    for (const Case& k : cases) {
        const match::TourShow show = m.BeginTour(k.tour, k.selfOut);
        EXPECT_EQ(show.mute, k.mute) << int(k.tour);
        EXPECT_EQ(m.night, k.night) << int(k.tour);
        EXPECT_EQ(show.sound, k.sound) << int(k.tour);
        EXPECT_EQ(m.tour, k.tour);
        // The flag holds for tours 4, 5 and 6, both ends included, and must drop again in the
        // later rows.
        EXPECT_EQ(m.leaderChooseTour, k.tour >= 4 && k.tour <= 6) << int(k.tour);
    }
}

// After a reset 255 stands for no seat, no role and no tour, while a missing defender is -1. The
// room's code must outlive the reset, and ranked must be set after Reset(true).
TEST(OnlineMatch, ResetForgetsTheMatchButKeepsTheRoom) {
    OnlineMatch m;
    m.self = 3, m.selfRole = D::ROLE_LEGEND, m.legendUsed = true, m.defender1 = 2;
    m.chalices[1] = 4;
    m.room.code = "ABC";
    m.BeginTour(D::TOUR_DARK, false);
    m.Reset(true);
    EXPECT_EQ(m.self, 255);
    EXPECT_EQ(m.selfRole, 255);
    EXPECT_EQ(m.tour, 255);
    EXPECT_FALSE(m.night);
    EXPECT_FALSE(m.legendUsed);
    EXPECT_EQ(m.defender1, -1);
    EXPECT_EQ(m.chalices[1], 0);
    EXPECT_EQ(m.room.code, "ABC");
    EXPECT_TRUE(m.room.ranked);
}

namespace {
// A card without a profile stands for local play. Seating with it must not touch what a profile
// carries, such as the gift and the connection.
match::SeatCard Card(bool dead, std::optional<match::SeatProfile> profile) {
    match::SeatCard c;
    c.nick = "ada";
    c.dead = dead;
    c.profile = std::move(profile);
    return c;
}
match::SeatProfile Profile(bool connected, uint8_t gift) {
    match::SeatProfile p;
    p.connected = connected;
    p.gift = gift;
    return p;
}
}  // namespace

TEST(OnlineMatch, ASeatTakesItsCardAndKeepsItsMarks) {
    OnlineMatch m;
    m.self = 2;
    EXPECT_TRUE(m.SelfOut()) << "nobody sits on the player's seat yet";
    // The leader mark is set before anyone sits on the seat, to show that seating a player does
    // not wipe it.
    m.SetLeader(2, true);
    m.SeatPlayer(2, Card(false, Profile(false, 4)));
    m.SeatPlayer(5, Card(false, Profile(true, 255)));
    EXPECT_FALSE(m.SelfOut());
    EXPECT_EQ(m.Living(), 2);
    const match::SeatValue& own = m.seats[2];
    EXPECT_TRUE(own.taken && own.leader && own.disconnected);
    EXPECT_EQ(own.gift, 4);
    // Seated again without a gift (255) and by local play (no profile): the
    // gift and the connection on show stay.
    m.SeatPlayer(2, Card(false, Profile(false, 255)));
    EXPECT_EQ(m.seats[2].gift, 4);
    // The flag is cleared by hand, so the next seating would show it if a card without a profile
    // changed the connection.
    m.seats[2].disconnected = false;
    m.SeatPlayer(2, Card(true, std::nullopt));
    EXPECT_FALSE(m.seats[2].disconnected);
    // Seat 2 was seated three times, with gift 4, with gift 255 and by local play, and each call
    // counts even when the nick is the same.
    EXPECT_EQ(m.seats[2].seating, 3u) << "each seating is drawn again";
    EXPECT_TRUE(m.SelfOut());
    // The last card put a dead player on seat 2, so only seat 5 still counts as living.
    EXPECT_EQ(m.Living(), 1);

    // The count is taken before the reveal. RevealRole adds one and ClearSeat must keep it while
    // it sets the role back to -1.
    const uint32_t reveals = m.seats[5].reveals;
    m.RevealRole(5, D::ROLE_HEALER);
    m.ClearSeat(5, true);
    const match::SeatValue& empty = m.seats[5];
    EXPECT_TRUE(!empty.taken && empty.dead && empty.local && empty.role == -1);
    EXPECT_EQ(empty.reveals, reveals + 1) << "the count of reveals goes on across a reset";
    // An empty seat is called "Waiting" in the plain form, but its coloured form is an empty
    // string, so a caller that wants a coloured name has to expect nothing.
    EXPECT_EQ(m.SeatName(5, false), "Waiting");
    EXPECT_EQ(m.SeatName(5, true), "");
    EXPECT_EQ(m.SeatName(2, false), "ada");
    EXPECT_EQ(m.SeatName(2, true),
              "<color=" + match::ChatLog::ReadableOnPanel(D::ColorHexFromColor(*D::SeatColor(2))) +
                  ">ada</color>");
    // Seats run from 0 to 9, so 10 is off the table and gives an empty name, not "Waiting".
    EXPECT_EQ(m.SeatName(10, false), "");
}

// A seat keeps two separate vote states: voted, the tick that shares its place with the leader's
// mark, and votesOn, the list of voters against the seat.
TEST(OnlineMatch, TheLeaderMarkCoversTheVoteTickAndASeatHoldsTenVotes) {
    OnlineMatch m;
    m.seats[3].voted = true;
    m.SetLeader(3, true);
    EXPECT_FALSE(m.seats[3].voted) << "the leader's mark replaces the tick";
    m.seats[4].voted = true;
    m.SetLeader(4, false);
    EXPECT_FALSE(m.seats[4].voted) << "dropping the leaders clears every tick";

    m.AddVote(1, 10);
    m.AddVote(1, -1);
    EXPECT_TRUE(m.seats[1].votesOn.empty()) << "a voter off the table marks nothing";
    // The twelve calls bring voters 0 to 9 and then 0 and 1 again; the list must stop at ten
    // entries.
    for (int i = 0; i < 12; ++i) m.AddVote(1, i % 10);
    EXPECT_EQ(m.seats[1].votesOn.size(), 10u);
    m.ClearVotes(1);
    EXPECT_TRUE(m.seats[1].votesOn.empty());
    m.AddVote(12, 1);  // a seat off the table is ignored
}

// Death and Revival return timed steps, and a step changes a seat only when it is applied. The
// hanging is the exception: it marks the seat dead inside the call and returns no Dies step.
TEST(OnlineMatch, ADeathSaysWhatAndWhenTheSeatsFall) {
    using K = match::Step::Kind;
    OnlineMatch m;
    m.SeatPlayer(1, Card(false, std::nullopt));
    m.SeatPlayer(4, Card(false, std::nullopt));
    auto falls = [](const match::Steps& steps) {
        std::vector<std::pair<int, double>> out;
        for (const match::Step& s : steps)
            if (s.kind == K::Dies) out.emplace_back(s.seat, s.at);
        return out;
    };
    // The Legend's shot with a lover: each death told in its half, the
    // message before it back at the end.
    const match::Steps legend = m.Death(D::DEAD_LEGEND, 1, 4, 8);
    // The length of 8 is split into two halves of 4, and each seat falls in the middle of its
    // half: 0 + 2 = 2 for seat 1 and 4 + 2 = 6 for seat 4.
    EXPECT_EQ(falls(legend), (std::vector<std::pair<int, double>>{{1, 2.0}, {4, 6.0}}));
    // The restoring step comes first in the list but has the latest time, so the steps are not
    // sorted by time and must be read by their at value.
    EXPECT_EQ(legend.front().kind, K::RestoreMessage);
    EXPECT_EQ(legend.front().at, 8.0);
    EXPECT_FALSE(m.seats[1].dead) << "a seat falls when its step comes, not before";
    // Index 3 is the Dies step of seat 1, so this line depends on the order in which Death builds
    // its steps.
    m.Apply(legend[3]);
    EXPECT_TRUE(m.seats[1].dead);

    // Without a lover there is a single death, and it falls at half the length: 5 / 2 = 2.5.
    EXPECT_EQ(falls(m.Death(D::DEAD_GHOST, 4, -1, 5)),
              (std::vector<std::pair<int, double>>{{4, 2.5}}));
    EXPECT_TRUE(falls(m.Death(D::DEAD_HANG, 4, -1, 5)).empty());
    EXPECT_TRUE(m.seats[4].dead) << "the hanging takes the seat at once";
    EXPECT_TRUE(m.Death(99, -1, -1, 5).empty()) << "an unknown reason shows nothing";
    const match::Steps back = m.Revival(4, 4);
    ASSERT_EQ(back.back().kind, K::Revives);
    m.Apply(back.back());
    EXPECT_FALSE(m.seats[4].dead);
}
