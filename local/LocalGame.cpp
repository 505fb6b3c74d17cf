/*
 * Runs a match on one phone handed round the table: the rules decide what comes next, and this
 * code shows it, waits for it and feeds the players' taps back. LocalNext drives the loop: it
 * checks for a win, takes the next step from Advance and gives it to Apply, which opens a seat's
 * turn or sets a timer that leads back to LocalNext. A turn waits for Ready, shows a private view
 * and ends with a pick or skip. turnSeat_, viewOpen_, isKilling and timedRunning_ decide which
 * taps count. PrepareRoomOffline must run before players are seated.
 */
#include "local/LocalGame.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Log.h"
#include "local/LocalGameCustomizePlayer.h"
#include "local/LocalGamePlayerAction.h"
#include "local/LocalGamePlayerTurn.h"
#include "match/MatchHost.h"
#include "replay/Rerun.h"
#include "rules/WinCheck.h"

using local::Sound;
using rules::EventKind;
using rules::StepKind;
using rules::Tour;

namespace {

const std::string kEmpty;

int RoleNumber(rules::Role r) {
    return static_cast<int>(r);
}

}  // namespace

LocalGame::LocalGame(std::unique_ptr<match::MatchHost> host, local::LocalTable& table)
    : LocalGame(*host, table) {
    // The delegated constructor has already bound host_ to this object; moving the pointer hands
    // over ownership without moving the host, so the reference stays good.
    ownHost_ = std::move(host);
}

// match_ is filled at once so that it is not null before PrepareRoomOffline makes the real match.
// The update is needed because a waiting turn has no timer whose check would notice the change.
LocalGame::LocalGame(match::MatchHost& host, local::LocalTable& table)
    : host_(host), table_(table), match_(std::make_unique<rules::Match>(0)) {
    // The match screen can be left (or reset for an online room) while a
    // turn waits for its player: local play ends with it.
    host_.engine().AddUpdate(this, [this](double) {
        if (isGameStarted && !table_.StillLocal()) Abandon();
    });
}

const economy::ContentTables& LocalGame::Tables() const {
    return host_.tables();
}

LocalGame::~LocalGame() {
    host_.engine().routines().CancelOwner(this);
}

// The match's delays go through here, so one CancelOwner(this) stops them together. The handle
// lets a timed phase cancel just its own timer.
engine::Routines::Handle LocalGame::After(double seconds, std::function<void()> fn) {
    return host_.engine().routines().After(
        seconds,
        [this, fn = std::move(fn)] {
            // Leaving the match screen ends local play: nothing of it may
            // land on the screen afterwards.
            if (!table_.StillLocal()) {
                Abandon();
                return;
            }
            fn();
        },
        this, alive_);
}

// Gives a running match up without a result: no winner is shown and no record is saved, as only
// EndMatch finishes the recorder. Tap handlers that call this go on to test the flags cleared
// here, and so refuse the tap that brought them.
void LocalGame::Abandon() {
    host_.engine().routines().CancelOwner(this);
    if (host_.CurrentScreen() == host_.ScreenOf(match::Screen::LocalTurn) ||
        host_.CurrentScreen() == host_.ScreenOf(match::Screen::LocalAction))
        host_.OpenPanel(nullptr, false);
    isGameStarted = false;
    timedRunning_ = false;
    if (viewOpen_) table_.ShowTurnOf(-1);
    viewOpen_ = false;
    isKilling = false;
    turnSeat_ = -1;
    revealSeat_ = -1;
}

// A seat out of range gives a shared empty string. The reference is good only until nicks_
// changes, as seating a player may move its elements.
const std::string& LocalGame::NickOf(int seat) const {
    return seat >= 0 && seat < static_cast<int>(nicks_.size()) ? nicks_[static_cast<size_t>(seat)]
                                                               : kEmpty;
}

int LocalGame::MaskOf(int seat) const {
    return seat >= 0 && seat < static_cast<int>(masks_.size()) ? masks_[static_cast<size_t>(seat)]
                                                               : 0;
}

double LocalGame::TimedRemaining() const {
    return timedRunning_ ? host_.engine().routines().Remaining(LocalLastRoutine) : -1;
}

int LocalGame::GetPlayerByRole(int role) const {
    return match_->State().SeatOf(static_cast<rules::Role>(role));
}

// A negative argument means no name. If only the first is negative its place is still filled, so
// with arg0 -1 and arg1 3 the name of seat 3 stays the second argument.
match::Step LocalGame::MessageStep(const rules::Message& m, double at) const {
    match::Step step = match::StepAt(match::Step::Kind::Message, at);
    step.key = m.key;
    if (m.arg0 < 0 && m.arg1 < 0) return step;
    step.args.push_back(table_.GetName(m.arg0, true));
    if (m.arg1 >= 0) step.args.push_back(table_.GetName(m.arg1, true));
    return step;
}

match::Steps LocalGame::Say(const rules::Message& m, int countdown) const {
    match::Step step = MessageStep(m, 0);
    return match::Say(std::move(step.key), std::move(step.args), countdown);
}

// Picks, skips, kills and role confirmations all pass through here. A press is recorded once the
// rules have accepted it, so the record holds no refused ones. The range check makes the byte
// casts exact: a target of 256 would otherwise turn into seat 0.
rules::PickResult LocalGame::Press(replay::PressKind kind, int seat, int target, int option) {
    // A seat or option out of the table's range is refused by the rules; it
    // must not reach the record's bytes cut to something that was.
    if (!match_->State().Valid(seat) || target < 0 || target >= rules::kMaxSeats || option < 0 ||
        option > 2)
        return {};
    rules::PickResult r =
        replay::Apply(*match_, {0, kind, static_cast<uint8_t>(seat), static_cast<uint8_t>(target),
                                static_cast<uint8_t>(option)});
    if (r.accepted) recorder_.Press(kind, seat, target, option);
    return r;
}

// Steps are taken through this wrapper so that the recorder learns where each falls among the
// presses; a direct call to match_->Advance would leave a gap in the record.
rules::Step LocalGame::Advance() {
    rules::Step step = match_->Advance();
    recorder_.Advanced();
    return step;
}

// Taps can arrive while the phone changes hands or after a view has closed, and must not count for
// the next seat.
bool LocalGame::CanTap(const char* what) const {
    if (viewOpen_ && isGameStarted && turnSeat_ >= 0 && table_.StillLocal()) return true;
    engine::Log("local play: {} ignored, no private view is open", what);
    return false;
}

void LocalGame::SyncMatchState() {
    const auto& st = match_->State();
    curTour = static_cast<uint8_t>(st.tour);
    table_.SetMatchState(isGameStarted, curTour, st.night, st.leaderChooseTour);
    SyncTurn();
}

void LocalGame::SyncTurn() {
    table_.SetTurn(turnSeat_ >= 0 ? selfClass : 255, isKilling);
}

// ---------------------------------------------------------------- entering and seating

void LocalGame::StartLocalGame() {
    host_.DisconnectLobby();
    PrepareRoomOffline();
    host_.OpenPanel(host_.ScreenOf(match::Screen::Match), false);
    // The menu music stops; leaving the match screen starts it again.
    host_.MenuMusic().Stop();
}

void LocalGame::PrepareRoomOffline() {
    // Nothing of an earlier match may run into this one.
    host_.engine().routines().CancelOwner(this);
    alive_ = std::make_shared<int>(0);
    seed_ = seedOverride ? *seedOverride : host_.engine().seed();
    // The seed and the running match number go in together, so two matches under one seed do not
    // start from the same pair. LocalGameStart gives both to the recorder, so the record names the
    // pair its match began with.
    match_ = std::make_unique<rules::Match>(rules::Random(seed_, ++matches_));
    nicks_.clear();
    masks_.clear();
    isOfflineGame = true;
    isGameStarted = false;
    isKilling = false;
    localLastPlayerID = 0;
    localPlayerCount = 0;
    localLastPlayer = 0;
    selfClass = 255;
    curTour = 255;
    LocalAliveCount = 0;
    LocalLeader = -1;
    isShowedLocalActionPage.fill(false);
    LocalLastRoutine = 0;
    LocalLastSecond = 0;
    LocalLastPanelMessage = {};
    turnSeat_ = -1;
    viewOpen_ = false;
    timedRunning_ = false;
    revealSeat_ = -1;
    table_.PrepareRoomOffline();
    table_.SetMatchState(false, curTour, false, false);
    lastRecord_.clear();
    if (recorded) recorded("");
    if (auto* seating =
            dynamic_cast<LocalGameCustomizePlayer*>(host_.ScreenOf(match::Screen::LocalSeating)))
        seating->inGamePlayers.clear();
}

void LocalGame::AddLocalPlayer(const std::string& nickname, int masknum) {
    // Ten seats, and nobody joins a match that has begun.
    if (isGameStarted || localLastPlayerID >= rules::kMaxSeats || !match_->AddPlayer(nickname)) {
        engine::Log("local play: no seat for '{}'", nickname);
        return;
    }
    // The next free seat. The rules, nicks_, masks_ and the table all count seats in the order of
    // joining, so the third player has index 2 in each.
    const int s = localLastPlayerID;
    nicks_.push_back(nickname);
    masks_.push_back(masknum);
    table_.SeatPlayer(s, nickname, masknum);
    table_.Play(Sound::Connect);
    ++localLastPlayerID;
}

void LocalGame::LocalGameStart() {
    if (isGameStarted) return;
    const int n = match_->State().Count();
    if (n < rules::kMinPlayers) return;
    localPlayerCount = static_cast<uint8_t>(n);
    for (int s = n; s < rules::kMaxSeats; ++s) table_.ShowAddButton(s, false);
    table_.ChangeAllFlagColors();
    auto step = match_->Start();
    if (!step) return;
    std::vector<uint8_t> masks;
    // The record holds a mask in one byte, so a number outside 0 to 255 is brought to the nearest
    // end: 300 is stored as 255.
    for (int m : masks_) masks.push_back(static_cast<uint8_t>(std::clamp(m, 0, 255)));
    recorder_.Begin(seed_, matches_, nicks_, host_.engine().clock().WallUtcMs() / 1000,
                    std::move(masks));
    table_.PlaySteps(Say(step->message, step->message.countdown));
    LocalVotePrepare();
    // Set before SyncMatchState, which passes it on, and before the timer, since LocalNext does
    // nothing in a match that has not started.
    isGameStarted = true;
    LocalAliveCount = n;
    table_.ShowStartButton(false);
    SyncMatchState();
    After(step->seconds, [this] { LocalNext(); });
}

// ---------------------------------------------------------------- the phase engine

bool LocalGame::LocalVoting() const {
    const auto& st = match_->State();
    if (!rules::IsTurnTour(st.tour)) return false;
    for (const auto& p : st.players)
        if (p.alive && !p.voted) return true;
    return false;
}

void LocalGame::LocalVotePrepare() {
    // The turns themselves are cleared by the rules at the same moments.
    localLastPlayer = 0;
    selfClass = static_cast<uint8_t>(match_->State().RoleOf(0));
    for (int s = 0; s < match_->State().Count(); ++s) table_.HideVote(s);
    table_.HideSkipVote();
}

void LocalGame::LocalCheckGameIsDone() {
    if (!isGameStarted) return;
    if (rules::CheckWin(match_->State()) == rules::Winner::None) return;
    // Advance notices the winner before anything else and ends the match.
    EndMatch(Advance());
}

void LocalGame::LocalNext() {
    if (!table_.StillLocal()) {
        Abandon();
        return;
    }
    LocalCheckGameIsDone();
    // The check above may just have ended the match; going on would ask the rules for a step after
    // the last.
    if (!isGameStarted) return;
    Apply(Advance());
}

void LocalGame::Apply(rules::Step step) {
    SyncMatchState();
    const Tour t = step.tour;
    switch (step.kind) {
        case StepKind::Ended:
            EndMatch(step);
            return;

        // No timer is set: the loop rests until the seat's player acts.
        case StepKind::Turn:
            if (t == Tour::DarkVoting) table_.Play(Sound::TourInDark);
            if (!step.message.Empty())
                table_.PlaySteps(Say(step.message, std::max(0, step.message.countdown)));
            OpenTurnScreen(step.seat);
            return;

        // Unlike a Wait step, a timed one can be cut short by the skip button or lengthened by add
        // time. Its events go in before the phase message.
        case StepKind::Timed:
            if (t == Tour::LeaderSpeaking || t == Tour::LeaderSpeaking2)
                table_.Play(Sound::TourLeader);
            table_.OpenMatch();
            ApplyEvents(step.events);
            LocalSkippable(MessageStep(step.message, 0), step.seconds);
            return;

        case StepKind::Wait:
            if (t == Tour::LeaderVoted || t == Tour::LeaderVoted2) table_.Play(Sound::Leader);
            if (t == Tour::Dark) table_.Play(Sound::TourDark);
            if (t == Tour::Bright) table_.Play(Sound::TourBright);
            table_.OpenMatch();
            ApplyEvents(step.events);
            if (!step.message.Empty())
                table_.PlaySteps(Say(step.message, std::max(0, step.message.countdown)));
            After(step.seconds, [this] { LocalNext(); });
            return;
    }
}

// An event's `at` counts seconds from now. Votes, the leader mark and cleared votes take effect at
// once, while deaths, revivals and later messages are queued.
void LocalGame::ApplyEvents(const rules::EventList& events) {
    for (const rules::Event& e : events) {
        switch (e.kind) {
            case EventKind::Message: {
                if (e.message.countdown == rules::kKeepCountdown) {
                    // Only the message step is played here, so a countdown already running is left
                    // alone; Say would bring one of its own.
                    table_.PlaySteps({MessageStep(e.message, e.at)});
                } else if (e.at == 0) {
                    table_.PlaySteps(Say(e.message, e.message.countdown));
                } else {
                    // The message and its countdown start a frame after the
                    // event's time, like every phase message.
                    After(e.at, [this, steps = Say(e.message, e.message.countdown)] {
                        table_.PlaySteps(steps);
                    });
                }
                break;
            }
            case EventKind::Death:
            case EventKind::Revival: {
                const bool dead = e.kind == EventKind::Death;
                const int seat = e.seat;
                // The seat changes only once its announcement has named it.
                After(e.at, [this, seat, dead] {
                    table_.Play(Sound::TombKill);
                    table_.KillPlayer(seat, dead);
                    // The count follows what the players have seen and can lag behind the rules
                    // until the announcement is over. With 8 alive a death makes it 7 and a
                    // revival 8 again.
                    LocalAliveCount += dead ? -1 : 1;
                });
                break;
            }
            case EventKind::ShowVote:
                table_.ShowVote(e.seat, e.by);
                break;
            case EventKind::ShowSkipVote:
                table_.ShowSkipVote(e.by);
                break;
            case EventKind::HideVotes:
                LocalVotePrepare();
                break;
            case EventKind::Leader:
                LocalLeader = e.seat;
                for (int s = 0; s < rules::kMaxSeats; ++s) table_.ShowLeader(s, s == e.seat);
                break;
            // Knowledge a night gives lasts and shows in the private view;
            // lovers, blocks and the healed or failed outcomes are told by
            // the announcements themselves.
            case EventKind::Reveal:
            case EventKind::Lovers:
            case EventKind::Blocked:
            case EventKind::Healed:
            case EventKind::Unhanged:
            case EventKind::RevealAll:
                break;
        }
    }
}

// Reached by a winner found in LocalNext or by an Ended step. It saves the record, closes whatever
// turn or timed phase is open and then shows the side and role of the whole table.
void LocalGame::EndMatch(const rules::Step& step) {
    isGameStarted = false;
    if (recorder_.On()) {
        const replay::Record record = recorder_.Finish(step.winner);
        if (shelf != nullptr) lastRecord_ = shelf->Save(record);
        if (recorded && !lastRecord_.empty()) recorded(lastRecord_);
    }
    SyncMatchState();
    if (timedRunning_) host_.engine().routines().Cancel(LocalLastRoutine);
    timedRunning_ = false;
    table_.ShowTurnOf(-1);
    viewOpen_ = false;
    isKilling = false;
    turnSeat_ = -1;
    // Closed before the roles are shown below, because a turn's reveals end with its buttons.
    table_.CloseActions();
    table_.OpenMatch();
    // The last vote is over with the match.
    table_.HideSkipVote();
    const auto& st = match_->State();
    for (int s = 0; s < st.Count(); ++s) table_.HideVote(s);
    for (int s = 0; s < st.Count(); ++s) {
        const int role = RoleNumber(st.RoleOf(s));
        table_.LocalShowSide(s, true, role);
        table_.LocalShowRole(s, role);
        table_.FrontClick(s);
    }
    const Sound clip = step.winner == rules::Winner::Politician ? Sound::WinPolitician
                       : step.winner == rules::Winner::Good     ? Sound::WinGood
                                                                : Sound::WinEvil;
    table_.StopSound();
    table_.Play(clip);
    table_.PlaySteps(Say(step.message, 0));
    table_.ChangeColorGray();
}

// ---------------------------------------------------------------- timed phases

void LocalGame::LocalSkippable(const match::Step& message, int time) {
    table_.PlaySteps(match::Say(message.key, message.args, time));
    // The message is kept so that LocalAddSecond can show it again with a new countdown, and the
    // end is kept as a time on the engine clock, not as a length.
    LocalLastPanelMessage = message;
    LocalLastSecond = host_.engine().clock().Time() + time;
    table_.ShowSkip(true);
    table_.ShowAddSecond(true);
    timedRunning_ = true;
    LocalLastRoutine = After(time, [this] { EndTimedPhase(); });
}

void LocalGame::EndTimedPhase() {
    // Cleared before LocalNext, which may start another timed phase and set it again.
    timedRunning_ = false;
    table_.ShowSkip(false);
    table_.ShowAddSecond(false);
    LocalNext();
}

void LocalGame::LocalAddSecond() {
    if (!table_.StillLocal()) Abandon();
    if (!timedRunning_) {
        engine::Log("local play: add time ignored, no timed phase runs");
        return;
    }
    // Without this both the old and the new timer would end the phase.
    host_.engine().routines().Cancel(LocalLastRoutine);
    LocalLastSecond += rules::kAddTimeSeconds;
    // Whole seconds keep the shown countdown and the timer equal. With 12.4 seconds left and 10
    // added, 22.4 becomes 22; LocalLastSecond keeps the fraction, so repeated presses do not add
    // up the rounding.
    const int remaining =
        static_cast<int>(std::floor(LocalLastSecond - host_.engine().clock().Time()));
    table_.PlaySteps(match::Say(LocalLastPanelMessage.key, LocalLastPanelMessage.args, remaining));
    LocalLastRoutine = After(remaining, [this] { EndTimedPhase(); });
}

// ---------------------------------------------------------------- turns

void LocalGame::OpenTurnScreen(int seat) {
    // The seat has the turn from here, but its view stays closed, so taps are ignored until the
    // player has the phone and Ready leads on to LocalPrepareAction.
    turnSeat_ = seat;
    viewOpen_ = false;
    localLastPlayer = static_cast<uint8_t>(seat);
    selfClass = static_cast<uint8_t>(match_->State().RoleOf(seat));
    SyncTurn();
    auto* turn = dynamic_cast<LocalGamePlayerTurn*>(host_.ScreenOf(match::Screen::LocalTurn));
    if (turn == nullptr) return;
    const economy::Mask* m = Tables().MaskAt(MaskOf(seat));
    turn->ShowPlayer(seat, NickOf(seat), m != nullptr ? m->Texture : std::string());
    host_.OpenPanel(turn, false);
}

void LocalGame::OpenRolePage(int seat) {
    auto* page = dynamic_cast<LocalGamePlayerAction*>(host_.ScreenOf(match::Screen::LocalAction));
    if (page == nullptr) {
        LocalPrepareAction();
        return;
    }
    const int role = RoleNumber(match_->State().RoleOf(seat));
    const economy::RoleCard* card = Tables().RoleCardAt(role);
    page->ShowRole(NickOf(seat), card != nullptr ? card->RoleCardImage : std::string(),
                   card != nullptr ? host_.GetText(card->RoleInfoKey()) : std::string());
    host_.OpenPanel(page, false);
}

void LocalGame::Ready() {
    if (!table_.StillLocal()) Abandon();
    if (!isGameStarted || turnSeat_ < 0 || viewOpen_ || !match_->CanAct(turnSeat_)) {
        engine::Log("local play: ready ignored, no turn is waiting");
        return;
    }
    auto& shown = isShowedLocalActionPage[static_cast<size_t>(turnSeat_)];
    if (!shown) {
        // A seat sees its role page once a match, on its first turn. The flag is set before the
        // page opens, because without a page OpenRolePage runs on into the next step.
        shown = true;
        OpenRolePage(turnSeat_);
        return;
    }
    LocalPrepareAction();
}

void LocalGame::LocalPrepareAction() {
    const int seat = turnSeat_;
    if (!isGameStarted || seat < 0 || !match_->CanAct(seat)) {
        engine::Log("local play: private view refused, no turn is waiting");
        return;
    }
    table_.ShowSkip(false);
    table_.ShowKill(false);
    if (match_->State().tour == Tour::RoleAssigning) {
        // In this tour seeing the role is the whole turn. turnSeat_ is cleared before LocalNext,
        // which may set it to the next seat.
        turnSeat_ = -1;
        Press(replay::PressKind::ConfirmRole, seat);
        LocalNext();
        return;
    }
    SyncTurn();
    const rules::View v = match_->ViewFor(seat, isKilling);
    table_.ShowKill(v.killButton);
    table_.OpenMatch();
    ShowView(v);
    table_.ShowSkip(v.skip && !isKilling);
    table_.ShowTurnOf(seat);
    // Set last, so CanTap lets taps through only once the view is complete. The kill button's
    // second press and a finished kill come back here to rebuild the view.
    viewOpen_ = true;
}

void LocalGame::ShowView(const rules::View& v) {
    const auto& st = match_->State();
    for (int s = 0; s < st.Count(); ++s) {
        const rules::SeatView& sv = v.seats[static_cast<size_t>(s)];
        const int role = RoleNumber(st.RoleOf(s));
        table_.SetActions(s, sv);
        table_.LocalShowSide(s, sv.camp, role);
        if (sv.role) table_.LocalShowRole(s, role);
        table_.ShowLove(s, sv.love);
    }
}

void LocalGame::FinishTurn(const rules::PickResult& r) {
    // The private view goes before anything the pick reveals is shown.
    table_.CloseActions();
    viewOpen_ = false;
    isKilling = false;
    const int seat = turnSeat_;
    turnSeat_ = -1;
    SyncTurn();
    int revealed = -1;
    for (const rules::Event& e : r.events) {
        if (e.kind != EventKind::Reveal || e.by != seat) continue;
        revealed = e.seat;
        // An event may tell only the side; the role is shown when it carries one.
        revealRole_ = e.role != rules::Role::None;
    }
    revealSeat_ = revealed;
    ShowReveal();
    After(r.delay, [this, revealed] {
        // The phone is about to be passed on: what the pick showed goes again.
        if (revealed >= 0)
            table_.LocalShowSide(revealed, false, RoleNumber(match_->State().RoleOf(revealed)));
        // Cleared before the next step, or OnCloseActions would show the card again to the next
        // player.
        revealSeat_ = -1;
        LocalNext();
    });
}

void LocalGame::ShowReveal() {
    if (revealSeat_ < 0) return;
    const int role = RoleNumber(match_->State().RoleOf(revealSeat_));
    table_.LocalShowSide(revealSeat_, true, role);
    if (revealRole_) table_.LocalShowRole(revealSeat_, role);
    table_.FrontClick(revealSeat_);
}

void LocalGame::OnCloseActions() {
    table_.ShowAddSecond(false);
    // Closing the buttons has wiped the table's reveals, so a card from the pick just made is put
    // back. With revealSeat_ at -1 this does nothing.
    ShowReveal();
}

// One tap has three meanings: a kill in kill mode, the first lover for Eros, otherwise an ordinary
// pick.
void LocalGame::Action0_Click(int seat) {
    if (!CanTap("seat tap")) return;
    if (isKilling) {
        LocalLegendKill(seat);
        return;
    }
    const auto& st = match_->State();
    if (st.tour == Tour::DarkVoting && st.RoleOf(turnSeat_) == rules::Role::Eros && !st.erosUsed &&
        st.erosFirst < 0) {
        // The first lover: only that seat's button goes, nothing is recorded yet.
        const rules::PickResult r = Press(replay::PressKind::Pick, turnSeat_, seat, 0);
        if (!r.accepted) {
            engine::Log("local play: seat {} was not offered to seat {}", seat, turnSeat_);
            return;
        }
        // The empty view takes this seat's button away so it cannot be tapped as the second lover
        // too; the turn stays open.
        table_.SetActions(seat, rules::SeatView{});
        return;
    }
    LocalVote(seat, 0);
}

void LocalGame::LocalVote(int vote1, int vote2) {
    if (!CanTap("pick")) return;
    const int seat = turnSeat_;
    const auto& st = match_->State();
    // For Eros tapping 2 and then 5, erosFirst is already 2 when this gets (5, 0), so the 0 is not
    // read as seat 0 and seat 5 is sent with option 0. A single call of (5, 2) first picks 2 and
    // then 5.
    int option = vote2;
    if (st.tour == Tour::DarkVoting && st.RoleOf(seat) == rules::Role::Eros) {
        // vote2 names the first lover, not an option; a first pick not made by
        // a tap of its own is made now.
        if (!st.erosUsed && st.erosFirst < 0 &&
            !Press(replay::PressKind::Pick, seat, vote2, 0).accepted) {
            engine::Log("local play: lover {} was not offered to seat {}", vote2, seat);
            return;
        }
        option = 0;
    }
    const rules::PickResult r = Press(replay::PressKind::Pick, seat, vote1, option);
    if (!r.accepted || !r.turnOver) {
        engine::Log("local play: pick {} option {} was not offered to seat {}", vote1, vote2, seat);
        return;
    }
    FinishTurn(r);
}

void LocalGame::ActionSkip_Click() {
    if (!table_.StillLocal()) Abandon();
    // While a timed phase runs, skip ends it early for the table and no press is recorded; only
    // the step LocalNext takes is.
    if (timedRunning_) {
        table_.CloseActions();
        host_.engine().routines().Cancel(LocalLastRoutine);
        timedRunning_ = false;
        LocalNext();
        return;
    }
    if (!CanTap("skip")) return;
    const int seat = turnSeat_;
    const rules::PickResult r = Press(replay::PressKind::Skip, seat);
    if (!r.accepted) {
        engine::Log("local play: seat {} may not skip now", seat);
        return;
    }
    table_.CloseActions();
    viewOpen_ = false;
    isKilling = false;
    turnSeat_ = -1;
    LocalNext();
}

void LocalGame::ActionKill_Click() {
    if (!CanTap("kill button")) return;
    if (isKilling) {
        isKilling = false;
        LocalPrepareAction();
        return;
    }
    // The kill view is asked for before the mode changes, so a refusal leaves the turn as it was.
    const rules::View v = match_->ViewFor(turnSeat_, true);
    if (!v.killButton) {
        engine::Log("local play: seat {} has no kill to use", turnSeat_);
        return;
    }
    isKilling = true;
    SyncTurn();
    ShowView(v);
    table_.ShowSkip(false);
}

void LocalGame::LocalLegendKill(int vote1) {
    if (!CanTap("legend kill")) return;
    const rules::PickResult r = Press(replay::PressKind::LegendKill, turnSeat_, vote1);
    if (!r.accepted) {
        engine::Log("local play: seat {} may not kill seat {}", turnSeat_, vote1);
        return;
    }
    // The kill does not close the turn: kill mode ends and the ordinary view is built again for
    // the same seat.
    isKilling = false;
    LocalPrepareAction();
}
