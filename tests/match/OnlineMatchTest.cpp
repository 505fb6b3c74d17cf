// The online match model without a screen: what a phase does to the state
// and to the microphone, and the reset for a new room.
#include <gtest/gtest.h>

#include "match/OnlineMatch.h"
#include "net/Define.h"

namespace D = FTServerCore::Define;
using match::OnlineMatch;
using match::PhaseSound;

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
    OnlineMatch m;
    for (const Case& k : cases) {
        const match::TourShow show = m.BeginTour(k.tour, k.selfOut);
        EXPECT_EQ(show.mute, k.mute) << int(k.tour);
        EXPECT_EQ(m.night, k.night) << int(k.tour);
        EXPECT_EQ(show.sound, k.sound) << int(k.tour);
        EXPECT_EQ(m.tour, k.tour);
        EXPECT_EQ(m.leaderChooseTour, k.tour >= 4 && k.tour <= 6) << int(k.tour);
    }
}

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
