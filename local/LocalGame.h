#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/tables/ContentTables.h"
#include "engine/Routines.h"
#include "local/LocalTable.h"
#include "replay/Record.h"
#include "replay/Shelf.h"
#include "rules/Match.h"

namespace match {
class MatchHost;
}
class LocalGameCustomizePlayer;
class LocalGamePlayerTurn;
class LocalGamePlayerAction;

// The pass-and-play match: one phone passed around the table, the rules
// decided on the phone. rules::Match decides; this turns each of its steps
// into the match screen's messages, seats, sounds and delayed continuations,
// and the players' taps into picks. At any moment exactly one continuation is
// pending: a turn (the phone is with a player), the end of a timed phase, or
// a scheduled LocalNext.
//
// Taps that arrive when they cannot count (out of turn, on a button the
// acting player was not offered, after the end) are logged and dropped; the
// match is never changed by them.
class LocalGame {
  public:
    LocalGame(match::MatchHost& host, local::LocalTable& table);
    // With a host of its own.
    LocalGame(std::unique_ptr<match::MatchHost> host, local::LocalTable& table);
    ~LocalGame();
    LocalGame(const LocalGame&) = delete;
    LocalGame& operator=(const LocalGame&) = delete;

    match::MatchHost& host() const { return host_; }
    // ---- entering and seating
    // Enters local play: closes the lobby connection, resets the match screen,
    // shows it and stops the menu music.
    void StartLocalGame();
    void PrepareRoomOffline();
    // Seats the next player (seat localLastPlayerID).
    void AddLocalPlayer(const std::string& nickname, int masknum);
    // The start button: deals the roles and opens the first phase 5 s later.
    void LocalGameStart();

    // ---- the phase engine
    void LocalNext();
    bool LocalVoting() const;
    void LocalVotePrepare();
    // A phase the players may cut short or lengthen: its message, `time` seconds.
    void LocalSkippable(const match::Step& message, int time);
    void LocalAddSecond();
    void LocalCheckGameIsDone();

    // ---- the player holding the phone
    // The turn screen's button: the named player has the phone.
    void Ready();
    // The private view and buttons of the acting player; in the first phase it
    // only ends the turn (the role page has been read).
    void LocalPrepareAction();
    // Seat taps: the main button, the Hand's captive and follow.
    void Action0_Click(int seat);
    void Action1_Click(int seat) { LocalVote(seat, 1); }
    void Action2_Click(int seat) { LocalVote(seat, 2); }
    void ActionSkip_Click();
    void ActionKill_Click();
    // A pick of the acting player: vote1 the seat, vote2 the option (for the
    // Eros: the first lover).
    void LocalVote(int vote1, int vote2);
    void LocalLegendKill(int vote1);
    // The first seat dealt `role`, or -1.
    int GetPlayerByRole(int role) const;

    // ---- state the screens and tests read
    const rules::MatchState& State() const { return match_->State(); }
    rules::Match& Match() { return *match_; }
    const economy::ContentTables& Tables() const;
    // The table the match is shown on.
    const local::LocalTable& Table() const { return table_; }
    int MaskCount() const { return static_cast<int>(Tables().Masks.size()); }
    const std::string& NickOf(int seat) const;
    int MaskOf(int seat) const;
    // The seat whose turn is open (the turn screen or the private view), or -1.
    int TurnSeat() const { return turnSeat_; }
    bool ViewOpen() const { return viewOpen_; }
    bool TimedPhaseRunning() const { return timedRunning_; }
    // Seconds until the running timed phase ends (-1: none).
    double TimedRemaining() const;
    // A reveal of the last pick still on show (seat, or -1).
    int RevealedSeat() const { return revealSeat_; }
    // The match screen hid every seat's colouring (it does so after each of
    // its own taps too): a reveal still within its seconds comes back.
    void OnCloseActions();

    bool isOfflineGame = false;
    bool isGameStarted = false;
    bool isKilling = false;
    uint8_t localLastPlayerID = 0;
    uint8_t localPlayerCount = 0;
    uint8_t localLastPlayer = 0;
    uint8_t selfClass = 255;
    uint8_t curTour = 255;
    int LocalAliveCount = 0;
    int LocalLeader = -1;
    std::array<bool, rules::kMaxSeats> isShowedLocalActionPage{};
    engine::Routines::Handle LocalLastRoutine = 0;
    double LocalLastSecond = 0;
    // The timed phase's message, shown again with the added time.
    match::Step LocalLastPanelMessage;
    // Set before LocalGameStart to replay a particular match; otherwise every
    // match draws its own seed from the engine's seed and its number.
    std::optional<uint64_t> seedOverride;
    // Where finished matches are kept (none: not kept), and the name of the
    // last one kept ("" until a match ends).
    replay::Shelf* shelf = nullptr;
    const std::string& LastRecord() const { return lastRecord_; }
    // Told the name of each match kept as it ends, and "" when a new one is set up.
    std::function<void(const std::string&)> recorded;

  private:
    void Apply(rules::Step step);
    void ApplyEvents(const rules::EventList& events);
    void EndMatch(const rules::Step& step);
    void FinishTurn(const rules::PickResult& r);
    void EndTimedPhase();
    void Abandon();
    void OpenTurnScreen(int seat);
    void OpenRolePage(int seat);
    void ShowView(const rules::View& v);
    void SyncMatchState();
    void SyncTurn();
    void ShowReveal();
    // A rules message as the central message step shown `at` seconds from
    // now (0: the next frame), its seats named in their colours.
    match::Step MessageStep(const rules::Message& m, double at) const;
    // The message with its countdown (0: none), both on the next frame.
    match::Steps Say(const rules::Message& m, int countdown) const;
    engine::Routines::Handle After(double seconds, std::function<void()> fn);
    bool CanTap(const char* what) const;
    // Every press and step goes through these, so the record holds exactly
    // what the rules were given.
    rules::PickResult Press(replay::PressKind kind, int seat, int target = 0, int option = 0);
    rules::Step Advance();

    std::unique_ptr<match::MatchHost> ownHost_;
    match::MatchHost& host_;
    local::LocalTable& table_;
    std::unique_ptr<rules::Match> match_;
    std::vector<std::string> nicks_;
    std::vector<int> masks_;
    uint64_t matches_ = 0;
    uint64_t seed_ = 0;
    replay::Recorder recorder_;
    std::string lastRecord_;
    int turnSeat_ = -1;
    bool viewOpen_ = false;
    bool timedRunning_ = false;
    int revealSeat_ = -1;
    bool revealRole_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
