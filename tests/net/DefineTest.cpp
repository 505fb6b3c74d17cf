/*
 * Pins the protocol's constants to literal numbers and checks the small lookups built on them. The
 * numbers are written into messages as plain bytes, so a renumbered constant would still compile
 * but mean something else to the other side; a failure here signals a change of protocol. The
 * later tests try the lookups for roles, deals and seat colours at both ends of their ranges. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "net/Define.h"
#include "net/FPacket.h"

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;

TEST(Define, Categories) {
    EXPECT_EQ(D::FT_LOGIN, 1);
    EXPECT_EQ(D::FT_LOBBY, 2);
    EXPECT_EQ(D::FT_NOTICE, 3);
    EXPECT_EQ(D::FT_ROOM, 4);
    EXPECT_EQ(D::FT_GAME, 5);
    EXPECT_EQ(D::FT_SHOP, 6);
    EXPECT_EQ(D::FT_FRIEND, 7);
    EXPECT_EQ(D::FT_REPORT, 8);
    EXPECT_EQ(D::FT_ALIVETIMER, 254);
    EXPECT_EQ(D::VERSION, 16);
    EXPECT_EQ(D::SUCCESS, 1);
    EXPECT_EQ(D::FAILED, 2);
}

TEST(Define, KeepAliveIsTheCategoryAlone) {
    FPacket p(FPacket::PacketSize);
    p.AddByte(D::FT_ALIVETIMER);
    // The frame is the start mark AA 55, the payload length 1 with its low byte first, the payload
    // FE, which is 254, and the end mark 55 AA.
    EXPECT_EQ(p.Packet4Socket(),
              (std::vector<std::uint8_t>{0xAA, 0x55, 0x01, 0x00, 0xFE, 0x55, 0xAA}));
}

// Sub-codes are unique only within their category: ROOM_CONTINUE and FRIEND_PROFILE are both 6. A
// receiver has to read the category byte first.
TEST(Define, SubCodes) {
    EXPECT_EQ(D::LOGIN_SOCIAL, 3);
    EXPECT_EQ(D::LOBBY_PROFILESHOWRANK, 18);
    EXPECT_EQ(D::LOBBY_WHEELREWARDS, 21);
    EXPECT_EQ(D::LOBBY_DONE, 100);
    EXPECT_EQ(D::SOCIAL_YOUTUBE, 7);
    EXPECT_EQ(D::FRIEND_PROFILE, 6);
    EXPECT_EQ(D::NOTICE_BANDEVICE, 8);
    EXPECT_EQ(D::QUEST_WEEKLY, 2);
    EXPECT_EQ(D::QUEST_UPDATE, 3);
    EXPECT_EQ(D::ROOM_CONTINUE, 6);
    EXPECT_EQ(D::REFUSE_ROOMFULL, 4);
    EXPECT_EQ(D::ROOM_JOIN, 2);
    EXPECT_EQ(D::ROOM_CANCELED, 4);
    EXPECT_EQ(D::GAME_MYINFO, 0);
    EXPECT_EQ(D::GAME_VOTE, 9);
    EXPECT_EQ(D::GAME_VOTENEW, 17);
    EXPECT_EQ(D::GAME_KICK, 24);
    EXPECT_EQ(D::GAME_ROUND2, 255);
    EXPECT_EQ(D::SHOP_BUYCULTLEVEL, 8);
}

TEST(Define, GameSubCodesAreDistinct) {
    // A set drops duplicates, so two names with the same number would leave 25 entries. A new game
    // code has to be added to the list by hand and the expected count raised with it.
    const std::set<int> codes = {
        D::GAME_MYINFO,   D::GAME_LOGIN,    D::GAME_USERIN,      D::GAME_USEROUT,
        D::GAME_START,    D::GAME_ROUND,    D::GAME_DEAD,        D::GAME_ALIVE,
        D::GAME_LEADER,   D::GAME_VOTE,     D::GAME_SHOWROLE,    D::GAME_SHOWTEAM,
        D::GAME_DONE,     D::GAME_STARTING, D::GAME_DEMONS,      D::GAME_SKIP,
        D::GAME_SHOWLOVE, D::GAME_VOTENEW,  D::GAME_ROLEBLOCKED, D::GAME_LEGENDKILL,
        D::GAME_EMOTE,    D::GAME_GIFT,     D::GAME_CHALICE,     D::GAME_COIN,
        D::GAME_KICK,     D::GAME_ROUND2};
    EXPECT_EQ(codes.size(), 26u);
}

TEST(Define, ToursAndPanelStates) {
    EXPECT_EQ(D::TOUR_ROLE_ASSIGNING, 1);
    EXPECT_EQ(D::TOUR_DARK, 7);
    EXPECT_EQ(D::TOUR_LEADER_VOTED2, 13);
    EXPECT_EQ(D::TOUR_BRIGHT_RESULTS, 20);
    EXPECT_EQ(D::TOUR_LEGEND, 21);
    // The highest regular tour is 20, and TOUR_LEGEND lies just above it. A range check against
    // TOUR_MAX therefore leaves the Legend's tour out, and code that must accept it has to name
    // it.
    EXPECT_EQ(D::TOUR_MAX, D::TOUR_BRIGHT_RESULTS);
    EXPECT_LT(D::TOUR_MAX, D::TOUR_LEGEND);
    EXPECT_EQ(D::SPEAKING_LEADER, 1);
    EXPECT_EQ(D::NOTICE_DEATH, 11);
    EXPECT_EQ(D::VOTING_NIGHT, 19);
}

TEST(Define, DeathsVotesDurations) {
    EXPECT_EQ(D::DEAD_GHOST, 1);
    EXPECT_EQ(D::DEAD_UNHANG, 6);
    // Skip and none sit at the top of the byte range, far above the seats 0 to 9, so one vote byte
    // can hold a seat or either of these marks.
    EXPECT_EQ(D::VOTE_SKIP, 254);
    EXPECT_EQ(D::VOTE_NONE, 255);
    EXPECT_EQ(D::TIME_PLAYERTURN, 10);
    EXPECT_EQ(D::TIME_DAYSW, 2);
    EXPECT_EQ(D::TIME_LEADSPEAK, 60);
    EXPECT_EQ(D::TIME_ALLSPEAK, 90);
    EXPECT_EQ(D::TIME_OTHERVOTES, 60);
    EXPECT_EQ(D::TIME_NOTICE, 5);
}

TEST(Define, RolesAndNames) {
    EXPECT_EQ(D::ROLE_GHOST, 1);
    EXPECT_EQ(D::ROLE_PHILOSOPHER, 9);
    // Role numbers start at 1 but the name array at 0, hence the subtraction. RoleName does this
    // step itself and also checks the range.
    EXPECT_EQ(D::strRoles[D::ROLE_HEALER - 1], "HEALER");
    EXPECT_EQ(D::RoleName(D::ROLE_GHOST), "GHOST");
    EXPECT_EQ(D::RoleName(D::ROLE_POLITICIAN), "POLITICIAN");
    EXPECT_EQ(D::RoleName(D::ROLE_PHILOSOPHER), "PHILOSOPHER");
    // Values outside 1 to 9 give an empty result instead of a neighbouring name. 1000 also tries a
    // number too large for a byte.
    for (int bad : {0, 10, -1, 255, 1000}) EXPECT_FALSE(D::RoleName(bad)) << bad;
    EXPECT_TRUE(D::IsEvilRole(3));
    EXPECT_FALSE(D::IsEvilRole(4));
    // 0 is below the last evil role, 3, but is no role at all, so testing only the upper limit
    // would be wrong.
    EXPECT_FALSE(D::IsEvilRole(0));
}

TEST(Define, DealTables) {
    EXPECT_EQ(std::vector<int>(D::Roles4.begin(), D::Roles4.end()), (std::vector<int>{1, 9, 9, 9}));
    EXPECT_EQ(std::vector<int>(D::Roles5.begin(), D::Roles5.end()),
              (std::vector<int>{1, 9, 9, 9, 7}));
    EXPECT_EQ(std::vector<int>(D::Roles.begin(), D::Roles.end()),
              (std::vector<int>{1, 9, 9, 7, 4, 2, 6, 5, 8, 3}));
    // Every table size from 4 to 10 must yield one valid role per player. A missing entry would
    // leave a player without a role.
    for (int n = 4; n <= 10; ++n) {
        const auto deal = D::RoleDeal(n);
        EXPECT_EQ(deal.size(), static_cast<std::size_t>(n));
        EXPECT_TRUE(std::all_of(deal.begin(), deal.end(), [](auto r) { return D::IsRole(r); }));
    }
    // For six players the last role is the sixth entry of the ten-player table, 2. Four and five
    // players have tables of their own.
    EXPECT_EQ(D::RoleDeal(6).back(), 2);
    // Sizes just outside 4 to 10 give an empty deal, so a caller has to check for that before
    // using the first role.
    for (int bad : {-1, 0, 3, 11}) EXPECT_TRUE(D::RoleDeal(bad).empty()) << bad;
}

TEST(Define, SeatColours) {
    EXPECT_EQ(D::ColorHexFromColor(D::colors[0]), "#FF073AFF");
    EXPECT_EQ(D::ColorHexFromColor(255 / 255.0f, 7 / 255.0f, 58 / 255.0f, 1.0f), "#FF073AFF");
    EXPECT_EQ(D::ColorHexFromColor(D::colors[9]), "#FBFFFFFF");
    // Channels are clamped to the range 0 to 1 before scaling: 2.0 becomes FF and -1.0 becomes 00.
    // The 0.5 gives 127.5 and is rounded up to 128, which is hex 80; cutting it off would give 7F.
    EXPECT_EQ(D::ColorHexFromColor(2.0f, -1.0f, 0.5f, 0.0f), "#FF008000");
    EXPECT_EQ(D::ColorHexFromColor(D::RedTeam), "#FD282AFF");
    EXPECT_EQ(D::ColorHexFromColor(D::BlueTeam), "#404E96FF");
    for (const auto& c : D::colors) EXPECT_EQ(c.a, 255);
    EXPECT_EQ(D::SeatColor(5), (D::Rgba{0, 205, 255, 255}));
    // 255 is included because it is the byte value used for "none" in votes; it must not reach the
    // colour table as an index.
    for (int bad : {-1, 10, 255}) EXPECT_FALSE(D::SeatColor(bad)) << bad;
    EXPECT_TRUE(D::IsSeat(0));
    EXPECT_TRUE(D::IsSeat(9));
    EXPECT_FALSE(D::IsSeat(10));
}
