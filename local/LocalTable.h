#pragma once
#include <string>

#include "match/TimedSteps.h"
#include "rules/View.h"

namespace local {

// The sounds of a local match, by the match screen's clip fields.
enum class Sound {
    Connect,       // audioConnect: a player sits down
    TombKill,      // audioTombKill: a death or a revival
    Leader,        // audioLeader: a leader is chosen
    TourLeader,    // audioTourLeader: the leader talk begins
    TourDark,      // audioTourDark: night falls
    TourInDark,    // audioTourInDark: a night turn
    TourBright,    // audioTourBright: morning
    WinGood,       // audioWinGood
    WinEvil,       // audioWinEvil
    WinPolitician  // audioWinPolitican
};

// The match screen as the pass-and-play engine sees it: the seat widgets, the
// central message and countdown, the skip, kill, add-time and start buttons.
// The engine decides everything; a table only shows. Seats are 0..9. The
// match screen implements it for the game, a recorder for the tests.
class LocalTable {
  public:
    virtual ~LocalTable() = default;

    // The whole screen for a new local match: every seat empty and offline
    // (its add control shown), no action buttons, no skip marks, the local
    // bottom bar with its start button, the face-to-face message, grey.
    virtual void PrepareRoomOffline() = 0;
    // False once the screen has been left or reset for an online room: the
    // local match is over without a result.
    virtual bool StillLocal() const = 0;
    // The match flags the rest of the screen reads (the exit confirmation,
    // the colour scheme of a new message).
    virtual void SetMatchState(bool started, int tour, bool night, bool leaderChooseTour) = 0;
    // The role of the player holding the phone (255: nobody) and whether the
    // Legend's target choice is open, which decide what a seat tap means.
    virtual void SetTurn(int actingRole, bool killing) = 0;

    // ---- seats
    // Seat s takes a player: name, seat colour and id, mask, alive, card open.
    virtual void SeatPlayer(int s, const std::string& nick, int mask) = 0;
    virtual void ShowAddButton(int s, bool shown) = 0;  // the seat's EmptyAdd
    virtual void KillPlayer(int s, bool dead) = 0;
    virtual void ShowLeader(int s, bool on) = 0;
    virtual void ShowVote(int s, int voter) = 0;  // a mark in the voter's colour on s
    virtual void HideVote(int s) = 0;
    virtual void ShowLove(int s, bool on) = 0;
    // The camp of seat s (role: its dealt role) in its name colour and on its
    // card, or hidden again; either way the card faces front at once.
    virtual void LocalShowSide(int s, bool shown, int role) = 0;
    // The card of seat s carries its role picture.
    virtual void LocalShowRole(int s, int role) = 0;
    // Turns the card of seat s to its back, silently.
    virtual void FrontClick(int s) = 0;
    // The action buttons of seat s as the view gives them (none: all hidden).
    virtual void SetActions(int s, const rules::SeatView& v) = 0;
    // The seat's name, or with its seat colour as rich text.
    virtual std::string GetName(int s, bool withColor) const = 0;

    // ---- screen
    // Every seat's action buttons, the skip, kill and add-time buttons, and in
    // local play every seat's camp colouring and lovers' mark.
    virtual void CloseActions() = 0;
    // Names the player whose private view is open (-1: nobody); closing the
    // actions hides it too.
    virtual void ShowTurnOf(int s) = 0;
    virtual void ShowSkip(bool shown) = 0;
    virtual void ShowKill(bool shown) = 0;
    virtual void ShowAddSecond(bool shown) = 0;
    virtual void ShowStartButton(bool shown) = 0;
    virtual void ChangeAllFlagColors() = 0;
    virtual void ShowSkipVote(int voter) = 0;
    virtual void HideSkipVote() = 0;
    // The central message and its countdown as the timed steps the online
    // match plays too (messages and countdowns only; the engine's sounds and
    // seats go through the calls above).
    virtual void PlaySteps(const match::Steps& steps) = 0;
    virtual void StopSound() = 0;
    virtual void Play(Sound clip) = 0;
    virtual void ChangeColorGray() = 0;
    // The game manager shows the match screen.
    virtual void OpenMatch() = 0;
};

}  // namespace local
