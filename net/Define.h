/*
 * Names the numbers that messages and match rules are written in, and puts checked lookups in
 * front of the role, seat and deal tables. A message is understood from the outside in: its first
 * byte picks a category, and the numbers after it have a meaning only inside that category, so the
 * same value recurs from group to group. RoleName, SeatColor and RoleDeal test their argument
 * before they index, and return an empty result for a number outside the table. The static_asserts
 * at the end compare roles, phases, death reasons, vote markers and durations with the rules
 * module, so a mismatch stops the build.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rules/Defs.h"

// The protocol's numbers and the few tables shared by client and servers.
// Every value here is a wire value: change one and the servers
// must change with it.
namespace FTServerCore::Define {

// An opaque or translucent colour, 0..255 per channel.
struct Rgba {
    // The colour tables below fill these by position, so the order r, g, b, a must stay. A colour
    // given only three channels is opaque because alpha defaults to 255.
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// ---- versions, settings, results ----
// Protocol and content version; the sign-in reply carries the server's, and a
// larger one asks the user to update.
inline constexpr int VERSION = 16;
inline constexpr std::string_view IP = "127.0.0.1";
inline constexpr std::string_view newsLink = "127.0.0.1";
inline constexpr int DEFAULT_LOBBY_PORT = 11867;

// Zero is neither result, so a zeroed byte reads as neither success nor failure.
inline constexpr std::uint8_t SUCCESS = 1;
inline constexpr std::uint8_t FAILED = 2;

// ---- categories: first payload byte ----
inline constexpr std::uint8_t FT_LOGIN = 1;
// Message numbers are unique only within their category: 1 is LOGIN_REGISTER under FT_LOGIN but
// LOBBY_MYINFO under FT_LOBBY. Code must look at the category before it interprets the number.
inline constexpr std::uint8_t FT_LOBBY = 2;
inline constexpr std::uint8_t FT_NOTICE = 3;
inline constexpr std::uint8_t FT_ROOM = 4;
inline constexpr std::uint8_t FT_GAME = 5;
inline constexpr std::uint8_t FT_SHOP = 6;
inline constexpr std::uint8_t FT_FRIEND = 7;
inline constexpr std::uint8_t FT_REPORT = 8;
// Stands apart from the running numbers 1 to 8, which leaves room to add categories after
// FT_REPORT.
inline constexpr std::uint8_t FT_ALIVETIMER = 254;

// ---- FT_LOGIN ----
inline constexpr std::uint8_t LOGIN_REGISTER = 1;
inline constexpr std::uint8_t LOGIN_SIGNIN = 2;
inline constexpr std::uint8_t LOGIN_SOCIAL = 3;

// ---- FT_LOBBY ----
inline constexpr std::uint8_t LOBBY_MYINFO = 1;
inline constexpr std::uint8_t LOBBY_COINGEM = 2;
inline constexpr std::uint8_t LOBBY_RANK = 3;
inline constexpr std::uint8_t LOBBY_QUEST = 4;
inline constexpr std::uint8_t LOBBY_FRIENDS = 5;
inline constexpr std::uint8_t LOBBY_ITEMSELECT = 6;
inline constexpr std::uint8_t LOBBY_COLLECT = 7;
inline constexpr std::uint8_t LOBBY_CHANGENAME = 8;
inline constexpr std::uint8_t LOBBY_LINK = 9;
inline constexpr std::uint8_t LOBBY_UNLINK = 10;
inline constexpr std::uint8_t LOBBY_GEM = 11;
inline constexpr std::uint8_t LOBBY_COIN = 12;
inline constexpr std::uint8_t LOBBY_EXP = 13;
inline constexpr std::uint8_t LOBBY_CULTPASS = 14;
inline constexpr std::uint8_t LOBBY_CHALICE = 15;
inline constexpr std::uint8_t LOBBY_SOCIAL = 16;
inline constexpr std::uint8_t LOBBY_TUTORIAL = 17;
inline constexpr std::uint8_t LOBBY_PROFILESHOWRANK = 18;
inline constexpr std::uint8_t LOBBY_PROFILEABOUT = 19;
inline constexpr std::uint8_t LOBBY_DAILYREWARDS = 20;
inline constexpr std::uint8_t LOBBY_WHEELREWARDS = 21;
// The gap from 22 to 99 lets the list above grow without renumbering this value.
inline constexpr std::uint8_t LOBBY_DONE = 100;

// Social pages carried by LOBBY_SOCIAL.
inline constexpr std::uint8_t SOCIAL_DISCORD = 1;
// These pages count from 1 again in a space of their own: 2 is SOCIAL_FACEBOOK here and
// LOBBY_COINGEM one level up.
inline constexpr std::uint8_t SOCIAL_FACEBOOK = 2;
inline constexpr std::uint8_t SOCIAL_REDDIT = 3;
inline constexpr std::uint8_t SOCIAL_INSTAGRAM = 4;
inline constexpr std::uint8_t SOCIAL_TIKTOK = 5;
inline constexpr std::uint8_t SOCIAL_TWITTER = 6;
inline constexpr std::uint8_t SOCIAL_YOUTUBE = 7;

// Quest kinds and quest list operations (LOBBY_QUEST).
inline constexpr std::uint8_t QUEST_DAILY = 1;
inline constexpr std::uint8_t QUEST_WEEKLY = 2;
// The operations restart at 1, so QUEST_ADD equals QUEST_DAILY and QUEST_REMOVE equals
// QUEST_WEEKLY. Kind and operation cannot be told apart by value and have to be kept in separate
// fields.
inline constexpr std::uint8_t QUEST_ADD = 1;
inline constexpr std::uint8_t QUEST_REMOVE = 2;
inline constexpr std::uint8_t QUEST_UPDATE = 3;

// ---- FT_FRIEND ----
inline constexpr std::uint8_t FRIEND_LIST = 1;
inline constexpr std::uint8_t FRIEND_ACCEPT = 2;
inline constexpr std::uint8_t FRIEND_REMOVE = 3;
inline constexpr std::uint8_t FRIEND_INVITE = 4;
inline constexpr std::uint8_t FRIEND_ADD = 5;
inline constexpr std::uint8_t FRIEND_PROFILE = 6;

// ---- FT_NOTICE ----
inline constexpr std::uint8_t NOTICE_REPORTFAIL = 1;
// In the report and friend pairs the failure has the lower number, the reverse of SUCCESS and
// FAILED above, so a result byte cannot simply be added to a base to get the notice.
inline constexpr std::uint8_t NOTICE_REPORTSUCCESS = 2;
inline constexpr std::uint8_t NOTICE_FRIENDADDFAIL = 3;
inline constexpr std::uint8_t NOTICE_FRIENDADDSUCCESS = 4;
inline constexpr std::uint8_t NOTICE_CUSTOMLANGUAGE = 5;
inline constexpr std::uint8_t NOTICE_CUSTOM = 6;
inline constexpr std::uint8_t NOTICE_BANUSER = 7;
inline constexpr std::uint8_t NOTICE_BANDEVICE = 8;

// ---- FT_ROOM ----
inline constexpr std::uint8_t ROOM_NORMAL = 1;
inline constexpr std::uint8_t ROOM_RANKED = 2;
inline constexpr std::uint8_t ROOM_CUSTOM = 3;
inline constexpr std::uint8_t ROOM_FACE = 4;
inline constexpr std::uint8_t ROOM_REFUSED = 5;
inline constexpr std::uint8_t ROOM_CONTINUE = 6;

// Refusal reasons after ROOM_REFUSED.
inline constexpr std::uint8_t REFUSE_INGAME = 1;
// A reason shares its number with a room message, here ROOM_RANKED, so it can be read as a reason
// only once ROOM_REFUSED has been seen.
inline constexpr std::uint8_t REFUSE_COIN = 2;
inline constexpr std::uint8_t REFUSE_NOTEXIST = 3;
inline constexpr std::uint8_t REFUSE_ROOMFULL = 4;

// Custom room actions after ROOM_CUSTOM from the client.
inline constexpr std::uint8_t ROOM_CREATE = 1;
// The common ROOM_ prefix does not mean a common number space: 2 is ROOM_RANKED, ROOM_JOIN and
// ROOM_ACCEPTED, depending on which field is being read.
inline constexpr std::uint8_t ROOM_JOIN = 2;

// Room request states; no client handling reads them.
inline constexpr std::uint8_t ROOM_WAITING = 1;
inline constexpr std::uint8_t ROOM_ACCEPTED = 2;
inline constexpr std::uint8_t ROOM_REJECTED = 3;
inline constexpr std::uint8_t ROOM_CANCELED = 4;

// ---- FT_GAME ----
inline constexpr std::uint8_t GAME_MYINFO = 0;
// Unlike the login, lobby, room and shop groups, this one starts at 0 with GAME_MYINFO. Zero is
// therefore a valid message number under FT_GAME and cannot stand for "nothing received".
inline constexpr std::uint8_t GAME_LOGIN = 1;
inline constexpr std::uint8_t GAME_USERIN = 2;
inline constexpr std::uint8_t GAME_USEROUT = 3;
inline constexpr std::uint8_t GAME_START = 4;
inline constexpr std::uint8_t GAME_ROUND = 5;
inline constexpr std::uint8_t GAME_DEAD = 6;
inline constexpr std::uint8_t GAME_ALIVE = 7;
inline constexpr std::uint8_t GAME_LEADER = 8;
inline constexpr std::uint8_t GAME_VOTE = 9;
inline constexpr std::uint8_t GAME_SHOWROLE = 10;
inline constexpr std::uint8_t GAME_SHOWTEAM = 11;
inline constexpr std::uint8_t GAME_DONE = 12;
inline constexpr std::uint8_t GAME_STARTING = 13;
inline constexpr std::uint8_t GAME_DEMONS = 14;
inline constexpr std::uint8_t GAME_SKIP = 15;
inline constexpr std::uint8_t GAME_SHOWLOVE = 16;
inline constexpr std::uint8_t GAME_VOTENEW = 17;
inline constexpr std::uint8_t GAME_ROLEBLOCKED = 18;
inline constexpr std::uint8_t GAME_LEGENDKILL = 19;
inline constexpr std::uint8_t GAME_EMOTE = 20;
inline constexpr std::uint8_t GAME_GIFT = 21;
inline constexpr std::uint8_t GAME_CHALICE = 22;
inline constexpr std::uint8_t GAME_COIN = 23;
inline constexpr std::uint8_t GAME_KICK = 24;
// Holds the highest value a byte can have, away from GAME_ROUND at 5 and from the running numbers,
// which end at 24.
inline constexpr std::uint8_t GAME_ROUND2 = 255;

// ---- FT_SHOP ----
inline constexpr std::uint8_t SHOP_LIST = 1;
inline constexpr std::uint8_t SHOP_OWNED = 2;
inline constexpr std::uint8_t SHOP_BUYITEM = 3;
inline constexpr std::uint8_t SHOP_BUYPACK = 4;
inline constexpr std::uint8_t SHOP_BUYCOIN = 5;
inline constexpr std::uint8_t SHOP_BUYGEM = 6;
inline constexpr std::uint8_t SHOP_BUYCHALICE = 7;
inline constexpr std::uint8_t SHOP_BUYCULTLEVEL = 8;

// ---- death reasons ----
inline constexpr std::uint8_t DEAD_GHOST = 1;
// Zero is not a reason. These values are tied to rules::DeathReason by an assert below, so both
// sides have to change together.
inline constexpr std::uint8_t DEAD_LOVE = 2;
inline constexpr std::uint8_t DEAD_LEGEND = 3;
inline constexpr std::uint8_t DEAD_HANG = 4;
inline constexpr std::uint8_t DEAD_HEALER = 5;
inline constexpr std::uint8_t DEAD_UNHANG = 6;

// ---- vote markers and seats ----
inline constexpr std::uint8_t VOTE_SKIP = 254;
// Both markers lie far above the seat numbers 0 to 9, so one byte can hold either a seat or a
// marker without confusion.
inline constexpr std::uint8_t VOTE_NONE = 255;
// IsSeat uses this as its upper bound and SeatColor then indexes colors, so a larger count also
// needs more entries in that table.
inline constexpr int SEAT_COUNT = 10;

// ---- match phases ----
inline constexpr std::uint8_t TOUR_ROLE_ASSIGNING = 1;
inline constexpr std::uint8_t TOUR_ROLE_ASSIGNED = 2;
inline constexpr std::uint8_t TOUR_EROS = 3;
inline constexpr std::uint8_t TOUR_LEADER_SPEAKING = 4;
inline constexpr std::uint8_t TOUR_LEADER_VOTING = 5;
inline constexpr std::uint8_t TOUR_LEADER_VOTED = 6;
inline constexpr std::uint8_t TOUR_DARK = 7;
inline constexpr std::uint8_t TOUR_DARK_VOTING = 8;
inline constexpr std::uint8_t TOUR_BRIGHT = 9;
inline constexpr std::uint8_t TOUR_DARK_RESULTS = 10;
// The leader phases exist twice, as 4 to 6 and as 11 to 13. Code that means any leader vote has to
// test both TOUR_LEADER_VOTING (5) and TOUR_LEADER_VOTING2 (12).
inline constexpr std::uint8_t TOUR_LEADER_SPEAKING2 = 11;
inline constexpr std::uint8_t TOUR_LEADER_VOTING2 = 12;
inline constexpr std::uint8_t TOUR_LEADER_VOTED2 = 13;
inline constexpr std::uint8_t TOUR_BRIGHT_SPEAKING = 14;
inline constexpr std::uint8_t TOUR_BRIGHT_VOTING = 15;
inline constexpr std::uint8_t TOUR_DEFEND_STARTING = 16;
inline constexpr std::uint8_t TOUR_DEFEND_1 = 17;
inline constexpr std::uint8_t TOUR_DEFEND_2 = 18;
inline constexpr std::uint8_t TOUR_DEFEND_VOTING = 19;
inline constexpr std::uint8_t TOUR_BRIGHT_RESULTS = 20;
// A test such as phase <= TOUR_MAX is false for this phase, 21 against 20, so it needs a check of
// its own.
inline constexpr std::uint8_t TOUR_LEGEND = 21;
// Equals TOUR_BRIGHT_RESULTS; TOUR_LEGEND lies above it, as on the servers.
inline constexpr std::uint8_t TOUR_MAX = 20;

// ---- in-match panel states ----
inline constexpr std::uint8_t SPEAKING_LEADER = 1;
// Panel states are not phase numbers: VOTING_LEADER is 2 while TOUR_LEADER_VOTING is 5, so one
// must be mapped to the other and not cast. No assert below covers this group, so the compiler
// does not notice a change here.
inline constexpr std::uint8_t VOTING_LEADER = 2;
inline constexpr std::uint8_t BEING_NIGHT = 3;
inline constexpr std::uint8_t VOTING_EROS = 4;
inline constexpr std::uint8_t VOTING_HAND = 5;
inline constexpr std::uint8_t VOTING_STALKER = 6;
inline constexpr std::uint8_t VOTING_GHOST = 7;
inline constexpr std::uint8_t VOTING_HEALER = 8;
inline constexpr std::uint8_t VOTING_SORCERER = 9;
inline constexpr std::uint8_t BEING_MORNING = 10;
inline constexpr std::uint8_t NOTICE_DEATH = 11;
inline constexpr std::uint8_t SPEAKING_ALL = 12;
inline constexpr std::uint8_t VOTING_ALL = 13;
inline constexpr std::uint8_t SPEAKING_MID1 = 14;
inline constexpr std::uint8_t SPEAKING_MID2 = 15;
inline constexpr std::uint8_t VOTING_MID = 16;
inline constexpr std::uint8_t VOTING_LEGEND = 17;
inline constexpr std::uint8_t HANGING = 18;
inline constexpr std::uint8_t VOTING_NIGHT = 19;

// ---- roles ----
inline constexpr std::uint8_t ROLE_GHOST = 1;
// The order carries meaning. IsEvilRole treats the first three as a range, IsRole uses ROLE_GHOST
// and ROLE_PHILOSOPHER as its ends, and strRoles is indexed by identifier - 1. A role inserted in
// the middle would shift all of these, and 0 is left free for "no role".
inline constexpr std::uint8_t ROLE_HAND = 2;
inline constexpr std::uint8_t ROLE_POLITICIAN = 3;
inline constexpr std::uint8_t ROLE_STALKER = 4;
inline constexpr std::uint8_t ROLE_LEGEND = 5;
inline constexpr std::uint8_t ROLE_SORCERER = 6;
inline constexpr std::uint8_t ROLE_HEALER = 7;
inline constexpr std::uint8_t ROLE_EROS = 8;
inline constexpr std::uint8_t ROLE_PHILOSOPHER = 9;

// Role names, index = role identifier - 1. Also the sprite names of the role
// icons inside rich text.
inline constexpr std::array<std::string_view, 9> strRoles = {"GHOST",   "HAND",   "POLITICIAN",
                                                             "STALKER", "LEGEND", "SORCERER",
                                                             "HEALER",  "EROS",   "PHILOSOPHER"};

// ---- phase durations, seconds ----
inline constexpr int TIME_PLAYERTURN = 10;
// The durations are repeated in the rules module, and an assert below requires the two sets to be
// equal.
inline constexpr int TIME_DAYSW = 2;
inline constexpr int TIME_LEADSPEAK = 60;
inline constexpr int TIME_ALLSPEAK = 90;
inline constexpr int TIME_OTHERVOTES = 60;
inline constexpr int TIME_NOTICE = 5;

// ---- colours ----
// Seat colours, index = seat number.
inline constexpr std::array<Rgba, 10> colors = {{
    {255, 7, 58, 255},
    {164, 101, 44, 255},
    {58, 58, 58, 255},
    {255, 103, 0, 255},
    {133, 0, 255, 255},
    {0, 205, 255, 255},
    {222, 255, 0, 255},
    {255, 0, 188, 255},
    {4, 255, 0, 255},
    {251, 255, 255, 255},
}};
// The evil camp (roles 1-3) and the good camp (roles 4-9).
inline constexpr Rgba RedTeam = {253, 40, 42, 255};
inline constexpr Rgba BlueTeam = {64, 78, 150, 255};

// ---- role deal tables: a match of n players uses the first n entries ----
inline constexpr std::array<std::uint8_t, 4> Roles4 = {1, 9, 9, 9};
// Five players need their own table because the first five entries of Roles would deal 1, 9, 9, 7,
// 4, with a Stalker in place of the third Philosopher.
inline constexpr std::array<std::uint8_t, 5> Roles5 = {1, 9, 9, 9, 7};
// The order decides what one more player adds. Six players get 1, 9, 9, 7, 4, 2, which includes
// two evil roles; the third, Politician, joins only with the tenth player. Moving an entry changes
// the deal for the match sizes between its old and new position.
inline constexpr std::array<std::uint8_t, 10> Roles = {1, 9, 9, 7, 4, 2, 6, 5, 8, 3};

// ---- checked access for numbers that come off the wire ----
constexpr bool IsRole(int role) {
    // The parameter is an int so that a number is tested before it is narrowed: 257 fails here,
    // whereas cut to a byte it would become 1 and pass as Ghost.
    return role >= ROLE_GHOST && role <= ROLE_PHILOSOPHER;
}
// VOTE_SKIP and VOTE_NONE give false, so a vote byte has to be compared with those markers before
// a false result is taken as a bad seat.
constexpr bool IsSeat(int seat) {
    return seat >= 0 && seat < SEAT_COUNT;
}
// Roles 1 to 3 are the evil camp.
constexpr bool IsEvilRole(int role) {
    // Numbers that are no role at all also give false: 0 and 7 get the same answer. A false result
    // means the good camp only if IsRole holds as well.
    return role >= ROLE_GHOST && role <= ROLE_POLITICIAN;
}

// strRoles[role - 1], or nullopt for anything but 1..9.
constexpr std::optional<std::string_view> RoleName(int role) {
    // The test must precede the subtraction, since role 0 would turn into -1 and, as a size_t,
    // into a huge index.
    if (!IsRole(role)) return std::nullopt;
    // Role 9 reads index 8, the last entry. The view refers to a string literal, so it stays valid
    // for the whole run.
    return strRoles[static_cast<std::size_t>(role - 1)];
}
// colors[seat], or nullopt for anything but 0..9.
constexpr std::optional<Rgba> SeatColor(int seat) {
    if (!IsSeat(seat)) return std::nullopt;
    // Seats count from 0, so unlike roles they index the table directly. The caller gets a copy of
    // the colour.
    return colors[static_cast<std::size_t>(seat)];
}
// The roles dealt to n players: the first n entries of Roles4 (n = 4), Roles5
// (n = 5) or Roles (6..10); empty for any other n.
constexpr std::span<const std::uint8_t> RoleDeal(int players) {
    // The small sizes are handled first because they have tables of their own. The returned span
    // owns nothing; it views a table with static storage and so outlives the call.
    if (players == 4) return Roles4;
    if (players == 5) return Roles5;
    // first() requires a count no larger than the array, which the upper bound of 10 ensures.
    // Seven players get 1, 9, 9, 7, 4, 2, 6.
    if (players >= 6 && players <= 10) {
        return std::span<const std::uint8_t>(Roles).first(static_cast<std::size_t>(players));
    }
    // A loop over the empty span simply does nothing, so a caller that must have a deal has to
    // test empty() itself.
    return {};
}

// "#RRGGBBAA", upper-case hex.
std::string ColorHexFromColor(Rgba color);
// The same for channels 0..1 (clamped, scaled to 0..255 and rounded).
std::string ColorHexFromColor(float r, float g, float b, float a = 1.0f);

}  // namespace FTServerCore::Define

// The match rules speak the wire's numbers; a catalogue change that forgets
// one side fails here instead of at the table.
namespace FTServerCore::Define::detail {
// Gives the byte that stands for an enumerator, so that the scoped enums of the rules can be
// compared with the plain constants above. It must be constexpr to be usable in a static_assert.
template <typename E>
constexpr std::uint8_t Wire(E e) {
    return static_cast<std::uint8_t>(e);
}
using rules::DeathReason;
using rules::Role;
using rules::Tour;
// The roles are compared one by one because two of them swapped on one side would leave the count
// and the range unchanged. A role added to the enum alone is not noticed until a comparison for it
// is added here.
static_assert(Wire(Role::Ghost) == ROLE_GHOST && Wire(Role::Hand) == ROLE_HAND &&
              Wire(Role::Politician) == ROLE_POLITICIAN && Wire(Role::Stalker) == ROLE_STALKER &&
              Wire(Role::Legend) == ROLE_LEGEND && Wire(Role::Sorcerer) == ROLE_SORCERER &&
              Wire(Role::Healer) == ROLE_HEALER && Wire(Role::Eros) == ROLE_EROS &&
              Wire(Role::Philosopher) == ROLE_PHILOSOPHER);
// Both leader rounds and both defence turns are listed separately, as each has its own number. The
// maximum is checked too, since it is a constant in its own right on both sides.
static_assert(Wire(Tour::RoleAssigning) == TOUR_ROLE_ASSIGNING &&
              Wire(Tour::RoleAssigned) == TOUR_ROLE_ASSIGNED && Wire(Tour::Eros) == TOUR_EROS &&
              Wire(Tour::LeaderSpeaking) == TOUR_LEADER_SPEAKING &&
              Wire(Tour::LeaderVoting) == TOUR_LEADER_VOTING &&
              Wire(Tour::LeaderVoted) == TOUR_LEADER_VOTED && Wire(Tour::Dark) == TOUR_DARK &&
              Wire(Tour::DarkVoting) == TOUR_DARK_VOTING && Wire(Tour::Bright) == TOUR_BRIGHT &&
              Wire(Tour::DarkResults) == TOUR_DARK_RESULTS &&
              Wire(Tour::LeaderSpeaking2) == TOUR_LEADER_SPEAKING2 &&
              Wire(Tour::LeaderVoting2) == TOUR_LEADER_VOTING2 &&
              Wire(Tour::LeaderVoted2) == TOUR_LEADER_VOTED2 &&
              Wire(Tour::BrightSpeaking) == TOUR_BRIGHT_SPEAKING &&
              Wire(Tour::BrightVoting) == TOUR_BRIGHT_VOTING &&
              Wire(Tour::DefendStarting) == TOUR_DEFEND_STARTING &&
              Wire(Tour::Defend1) == TOUR_DEFEND_1 && Wire(Tour::Defend2) == TOUR_DEFEND_2 &&
              Wire(Tour::DefendVoting) == TOUR_DEFEND_VOTING &&
              Wire(Tour::BrightResults) == TOUR_BRIGHT_RESULTS &&
              Wire(Tour::Legend) == TOUR_LEGEND && rules::kTourMax == TOUR_MAX);
// A new death reason needs a constant above, an enumerator in the rules and a comparison here.
static_assert(Wire(DeathReason::Ghost) == DEAD_GHOST && Wire(DeathReason::Love) == DEAD_LOVE &&
              Wire(DeathReason::Legend) == DEAD_LEGEND && Wire(DeathReason::Hang) == DEAD_HANG &&
              Wire(DeathReason::Healer) == DEAD_HEALER && Wire(DeathReason::Unhang) == DEAD_UNHANG);
// These are plain constants in the rules, not enumerators, so they are compared without Wire.
static_assert(rules::kVoteSkip == VOTE_SKIP && rules::kVoteNone == VOTE_NONE &&
              rules::kMaxSeats == SEAT_COUNT);
// Changing a duration in one place only, say TIME_NOTICE from 5 to 6, fails to compile here.
static_assert(rules::kTimePlayerTurn == TIME_PLAYERTURN && rules::kTimeDaySw == TIME_DAYSW &&
              rules::kTimeLeadSpeak == TIME_LEADSPEAK && rules::kTimeAllSpeak == TIME_ALLSPEAK &&
              rules::kTimeOtherVotes == TIME_OTHERVOTES && rules::kTimeNotice == TIME_NOTICE);
// The lambda is called on the spot, which allows a loop inside a constant expression. It walks
// roles 1 to 9 and compares each name with strRoles at index 0 to 8.
static_assert([] {
    for (int r = ROLE_GHOST; r <= ROLE_PHILOSOPHER; ++r) {
        // The rules:: qualifier matters: without it the name would also be looked up in Define,
        // whose own RoleName reads strRoles, and the table would be compared with itself.
        if (rules::RoleName(static_cast<Role>(r)) != strRoles[static_cast<std::size_t>(r - 1)])
            return false;
    }
    return true;
}());
}  // namespace FTServerCore::Define::detail
