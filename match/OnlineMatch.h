#pragma once
// The state of the match the screen shows, as plain values: whose seat is
// the player's, the role, the phase and what it has decided so far, and the
// room. The online match writes it from the game server's messages, local
// play from rules::Match; the screen reads it to draw and to know what a tap
// means. No widgets, no tweens: the screen runs the timers.
#include <array>
#include <cstdint>
#include <string>

#include "match/ChatLog.h"
#include "match/MatchView.h"
#include "match/TimedSteps.h"

namespace match {

// The room the game server seated the player in.
struct RoomInfo {
    std::string code;  // the room's id (the rewarded advertisement carries it)
    uint8_t type = 0;
    bool ranked = false;
    bool voice = false;  // the room has voice chat
    std::string voiceChannel;
};

// What the start of a phase changes on the screen before its own fields.
struct TourShow {
    bool mute = true;  // the phase forces the microphone off
    PhaseSound sound = PhaseSound::None;
    bool loop = false;
};

class OnlineMatch {
  public:
    uint8_t self = 255;      // the local player's seat; 255 before seating
    uint8_t selfRole = 255;  // 255 before the deal
    uint8_t tour = 255;
    bool started = false;
    bool night = false;
    bool leaderChooseTour = false;  // the leader talk, vote and result
    // Seats of the first and second defender on trial; -1 when none.
    int32_t defender1 = -1, defender2 = -1;
    int32_t firstLover = -1;  // the Eros's first tap, until the second
    int32_t actingRole = -1;  // the role whose night turn it is
    bool legendUsed = false;
    bool killing = false;  // the Legend's target choice is open
    bool moderator = false;
    std::array<int32_t, 9> chalices{};
    RoomInfo room;
    // What each seat shows; the screen draws a seat after it changes here.
    std::array<SeatValue, rules::kMaxSeats> seats{};
    // The chat's lines; the screen draws the new ones after each append.
    ChatLog chat;

    // A fresh table for a new room: nobody seated, no phase, the room kept
    // but for its rank (a new room tells the rest).
    void Reset(bool ranked);
    // What the online buttons depend on.
    OnlineTurn Turn() const;

    // ---- seats. Seat numbers are checked by the caller (the handler refuses
    // a message with a bad one); these ignore a number outside the table.
    SeatValue* SeatAt(int seat);
    const SeatValue* SeatAt(int seat) const;
    // Every seat empty (local: with its add control) and without marks.
    void ClearSeats(bool local);
    void ClearSeat(int seat, bool local);
    // The player sits down: the card's name, mask, dead or alive, and from a
    // profile the connection and the gift it wears; the marks stay.
    void SeatPlayer(int seat, const SeatCard& card);
    // The leader's mark covers the vote tick: naming or dropping a leader
    // clears the seat's tick.
    void SetLeader(int seat, bool on);
    // One more vote on `seat`, in the voter's colour (ten at most).
    void AddVote(int seat, int voter);
    void ClearVotes(int seat);
    // Every seat's vote marks and vote tick gone: a vote is over.
    void ClearAllVotes();
    void RevealRole(int seat, int role);
    void RevealSide(int seat, int role);
    // Local play: the camp of `seat` (its dealt `role`) shown or hidden
    // again, the card facing front without its role picture.
    void ShowLocalSide(int seat, bool shown, int role);
    // Local play: the role picture on the card, the camp kept.
    void ShowLocalRole(int seat, int role);
    // Local play: the card turned to its back, the rest kept.
    void TurnLocalCard(int seat);
    // Local play: a turn's reveals end; every seat's camp hidden, its role kept.
    void HideLocalReveals();
    // The player's own seat is empty or dead.
    bool SelfOut() const;
    // Seated players still alive.
    int Living() const;
    // ---- deaths and revivals over time
    // A death message: what it shows and when the seats fall. A hanging
    // takes its seat at once; a reason the client does not know shows
    // nothing. `lover` is -1 unless the Legend's shot takes a lover along.
    Steps Death(int reason, int victim, int lover, int duration);
    // The Sorcerer's revival of `seat`.
    Steps Revival(int seat, int duration);
    // A seat's fall or rise when its step comes.
    void Apply(const Step& step);

    // The seat's name, or with its seat colour as rich text (empty for an
    // empty seat); an empty seat's plain name is its waiting text.
    std::string SeatName(int seat, bool withColor) const;

    // ---- chat. A sender's display name is the seat's name followed by the
    // seat's digit; a name the seats do not bear binds to no seat (-1).
    int SeatOfDisplayName(const std::string& displayName) const;
    // A player's line in the colour of the seat it binds to, white otherwise.
    ChatLine SaidBy(const std::string& displayName, const std::string& text) const;

    // A new phase: the tour, night and leader flags; `selfOut` when the
    // player has no living seat (only then is a talking phase muted).
    TourShow BeginTour(uint8_t tour, bool selfOut);
    // The central message of a tour that only announces itself, or none.
    static const char* AnnouncementKey(int tour);
    // The last vote's marks are over when this tour begins: a new vote is
    // called, or the tour neither takes votes nor tells what they decided.
    static bool VotesOverAt(int tour);
    // The central message of the night turn of a role; none for the roles
    // that act unseen.
    static const char* NightTurnKey(int role);
};

}  // namespace match
