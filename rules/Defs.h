#pragma once

// The numbers the match rules speak in. They are the wire values of the
// protocol catalogue, kept here so that rules/ stands on its own: the
// pass-and-play screens, the match screen and the development game server
// all map them straight onto the bytes they show or send. net/Define.h
// checks at compile time that both sides still agree.

#include <cstdint>
#include <string_view>

namespace rules {

// Role identifiers (ROLE_*). Roles 1 to 3 are the evil camp, 4 to 9 the good camp.
enum class Role : uint8_t {
    None = 0,
    Ghost = 1,
    Hand = 2,
    Politician = 3,
    Stalker = 4,
    Legend = 5,
    Sorcerer = 6,
    Healer = 7,
    Eros = 8,
    Philosopher = 9,
};

// Match phases (TOUR_*). None is the byte a match holds before its first phase.
enum class Tour : uint8_t {
    RoleAssigning = 1,
    RoleAssigned = 2,
    Eros = 3,
    LeaderSpeaking = 4,
    LeaderVoting = 5,
    LeaderVoted = 6,
    Dark = 7,
    DarkVoting = 8,
    Bright = 9,
    DarkResults = 10,
    LeaderSpeaking2 = 11,
    LeaderVoting2 = 12,
    LeaderVoted2 = 13,
    BrightSpeaking = 14,
    BrightVoting = 15,
    DefendStarting = 16,
    Defend1 = 17,
    Defend2 = 18,
    DefendVoting = 19,
    BrightResults = 20,
    Legend = 21,
    None = 255,
};

// The cycle wraps after this phase; Tour::Legend lies above it on purpose.
inline constexpr uint8_t kTourMax = 20;

// Death reasons (DEAD_*). Healer and Unhang name nobody: they announce that a
// kill was healed or that a hanging vote failed.
enum class DeathReason : uint8_t {
    Ghost = 1,
    Love = 2,
    Legend = 3,
    Hang = 4,
    Healer = 5,
    Unhang = 6,
};

// Who won (the winner byte of the end-of-match message). None: the match goes on.
enum class Winner : uint8_t {
    Evil = 0,
    Good = 1,
    Politician = 2,
    None = 255,
};

// A pick byte names a seat (0..9) or one of these markers.
inline constexpr uint8_t kVoteSkip = 254;
inline constexpr uint8_t kVoteNone = 255;

inline constexpr int kMaxSeats = 10;
inline constexpr int kMinPlayers = 4;

// Phase durations of the shared catalogue (TIME_*), in seconds. A server with
// its own clock uses them; the pass-and-play timings are the k*Seconds below.
inline constexpr int kTimePlayerTurn = 10;
inline constexpr int kTimeDaySw = 2;
inline constexpr int kTimeLeadSpeak = 60;
inline constexpr int kTimeAllSpeak = 90;
inline constexpr int kTimeOtherVotes = 60;
inline constexpr int kTimeNotice = 5;

// Pass-and-play timings, in seconds.
inline constexpr int kStartSeconds = 5;        // "game starting" countdown before the first phase
inline constexpr int kLeaderTalkSeconds = 60;  // who should lead
inline constexpr int kDiscussSeconds = 30;     // the day's discussion
inline constexpr int kDefendSeconds = 60;      // each defender's speech
inline constexpr int kAddTimeSeconds = 30;     // one press of the add-time button
inline constexpr int kRevealSeconds = 3;       // a follow or stalk shows its target this long

inline constexpr bool IsEvil(Role r) {
    return r == Role::Ghost || r == Role::Hand || r == Role::Politician;
}
inline constexpr bool IsGood(Role r) {
    return static_cast<uint8_t>(r) >= 4 && static_cast<uint8_t>(r) <= 9;
}

// The role names (strRoles); they double as role icon names in rich text.
inline constexpr std::string_view RoleName(Role r) {
    switch (r) {
        case Role::Ghost:
            return "GHOST";
        case Role::Hand:
            return "HAND";
        case Role::Politician:
            return "POLITICIAN";
        case Role::Stalker:
            return "STALKER";
        case Role::Legend:
            return "LEGEND";
        case Role::Sorcerer:
            return "SORCERER";
        case Role::Healer:
            return "HEALER";
        case Role::Eros:
            return "EROS";
        case Role::Philosopher:
            return "PHILOSOPHER";
        case Role::None:
            break;
    }
    return "";
}

// Phases in which every living player takes one turn with the phone.
inline constexpr bool IsTurnTour(Tour t) {
    return t == Tour::RoleAssigning || t == Tour::LeaderVoting || t == Tour::DarkVoting ||
           t == Tour::LeaderVoting2 || t == Tour::BrightVoting || t == Tour::DefendVoting;
}

// Phases in which the table talks against a countdown.
inline constexpr bool IsTimedTour(Tour t) {
    return t == Tour::LeaderSpeaking || t == Tour::LeaderSpeaking2 || t == Tour::BrightSpeaking ||
           t == Tour::Defend1 || t == Tour::Defend2;
}

inline constexpr bool IsLeaderChooseTour(Tour t) {
    return (t >= Tour::LeaderSpeaking && t <= Tour::LeaderVoted) ||
           (t >= Tour::LeaderSpeaking2 && t <= Tour::LeaderVoted2);
}

}  // namespace rules
