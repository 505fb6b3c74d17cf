/*
 * Calls arriving through local::LocalTable become plain fields: ten seats, table-wide flags, and
 * logs of messages, sounds and skip votes. PlaySteps is the one path with a delay: it looks its
 * text up at once and hands the write to Later, which runs it immediately or queues it on the
 * engine's routines, so a test has to run frames before later steps show. Tests read the fields
 * directly or through Offered and SawMessage.
 */
#pragma once
// A match screen that only records what the local engine shows, registered
// as the game manager's match screen so that screen switches are real.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/GameManager.h"
#include "local/LocalTable.h"

namespace qvtest {

// The defaults describe an empty chair: dead stays true until SeatPlayer clears it, so counting
// the seats that are not dead leaves out the chairs nobody took.
struct FakeSeat {
    bool occupied = false;
    std::string nick;
    int mask = 0;
    bool dead = true;
    bool addShown = true;
    bool leader = false;
    std::vector<int> votes;  // voters whose mark the seat shows
    bool love = false;
    bool side = false;  // camp shown
    bool rolePicture = false;
    bool back = false;  // the card shows its back
    rules::SeatView actions;
};

class FakeTable : public ui::Panel, public local::LocalTable {
  public:
    explicit FakeTable(GameManager& gm) : ui::Panel("gamePanel", gm.engine()), gm_(gm) {}

    // The seat methods index with at(), so a seat outside 0 to 9 throws instead of writing past
    // the array. A negative seat turns into a huge size_t and throws as well.
    std::array<FakeSeat, 10> seats;
    std::string message;
    int countdown = 0;
    // Filled by PlaySteps alone. The "facetoface" text of PrepareRoomOffline goes to message but
    // not into this log.
    std::vector<std::pair<double, std::string>> messages;  // (time shown, text)
    bool skip = false, kill = false, addSecond = false, start = true;
    std::vector<int> skipVotes;
    std::vector<local::Sound> sounds;
    int gray = 0;
    bool started = false;
    int tour = 255;

    double Now() const { return engine().clock().Time(); }

    // Resets the seats and the table-wide buttons, but messages, sounds, gray and countdown carry
    // over, so a second room on the same table adds to the first one's logs.
    void PrepareRoomOffline() override {
        for (auto& s : seats) s = FakeSeat{};
        message = "facetoface";
        skip = kill = addSecond = false;
        start = true;
        skipVotes.clear();
    }
    bool stillLocal = true;
    bool StillLocal() const override { return stillLocal; }
    void SetMatchState(bool s, int t, bool, bool) override {
        started = s;
        tour = t;
    }
    void SetTurn(int role, bool k) override {
        actingRole = role;
        killing = k;
    }
    int actingRole = 255;
    bool killing = false;
    void SeatPlayer(int s, const std::string& nick, int mask) override {
        auto& seat = seats.at(static_cast<size_t>(s));
        seat.occupied = true;
        seat.nick = nick;
        seat.mask = mask;
        seat.dead = false;
    }
    void ShowAddButton(int s, bool shown) override {
        seats.at(static_cast<size_t>(s)).addShown = shown;
    }
    void KillPlayer(int s, bool dead) override { seats.at(static_cast<size_t>(s)).dead = dead; }
    void ShowLeader(int s, bool on) override { seats.at(static_cast<size_t>(s)).leader = on; }
    void ShowVote(int s, int voter) override {
        seats.at(static_cast<size_t>(s)).votes.push_back(voter);
    }
    void HideVote(int s) override { seats.at(static_cast<size_t>(s)).votes.clear(); }
    void ShowLove(int s, bool on) override { seats.at(static_cast<size_t>(s)).love = on; }
    // Either way the card turns face up again, and hiding the camp also drops the role picture. A
    // full reveal therefore needs LocalShowSide before LocalShowRole and FrontClick; with
    // FrontClick first, back would end up false.
    void LocalShowSide(int s, bool shown, int) override {
        auto& seat = seats.at(static_cast<size_t>(s));
        seat.side = shown;
        seat.back = false;
        if (!shown) seat.rolePicture = false;
    }
    void LocalShowRole(int s, int) override { seats.at(static_cast<size_t>(s)).rolePicture = true; }
    void FrontClick(int s) override { seats.at(static_cast<size_t>(s)).back = true; }
    void SetActions(int s, const rules::SeatView& v) override {
        seats.at(static_cast<size_t>(s)).actions = v;
    }
    // Unlike the other seat methods this one accepts a seat off the table and returns an empty
    // name. The coloured form is marked with angle brackets, so nick P2 gives <P2> and a test can
    // tell which form a message used.
    std::string GetName(int s, bool withColor) const override {
        if (s < 0 || s >= 10) return "";
        return withColor ? "<" + seats[static_cast<size_t>(s)].nick + ">"
                         : seats[static_cast<size_t>(s)].nick;
    }
    void CloseActions() override {
        // Wipes what belongs to one player's private view. Nick, mask, dead, leader and votes are
        // public and stay.
        for (auto& s : seats) {
            s.actions = {};
            s.love = false;
            s.side = false;
            s.rolePicture = false;
            s.back = false;
        }
        skip = kill = addSecond = false;
        turnOf = -1;
        // Runs after the clearing, so whatever the callback switches on stays on. The check is
        // needed because calling an empty std::function throws.
        if (onClose) onClose();
    }
    std::function<void()> onClose;
    void ShowTurnOf(int s) override { turnOf = s; }
    int turnOf = -1;
    void ShowSkip(bool shown) override { skip = shown; }
    void ShowKill(bool shown) override { kill = shown; }
    void ShowAddSecond(bool shown) override { addSecond = shown; }
    void ShowStartButton(bool shown) override { start = shown; }
    void ChangeAllFlagColors() override {}
    void ShowSkipVote(int voter) override { skipVotes.push_back(voter); }
    void HideSkipVote() override { skipVotes.clear(); }
    void PlaySteps(const match::Steps& steps) override {
        for (const match::Step& step : steps) {
            if (step.kind == match::Step::Kind::Message) {
                // The text is resolved now and captured by value, because a delayed lambda may run
                // after the caller's steps are gone.
                const std::string text =
                    step.args.empty() ? gm_.GetText(step.key) : gm_.GetText(step.key, step.args);
                Later(step.at, [this, text] {
                    message = text;
                    messages.emplace_back(Now(), text);
                });
            } else if (step.kind == match::Step::Kind::Countdown) {
                Later(step.at, [this, c = step.seconds] { countdown = c; });
            }
        }
    }
    // Recorded at once when the step is due now or on the next frame.
    void Later(double at, std::function<void()> f) {
        // Calling f directly lets a test read message or countdown right after a click, with no
        // frame in between.
        if (at <= 0)
            f();
        else
            engine().routines().After(at, std::move(f), this);
    }
    void StopSound() override {}
    void Play(local::Sound clip) override { sounds.push_back(clip); }
    void ChangeColorGray() override { ++gray; }
    void OpenMatch() override { gm_.navigator.OpenPanel(this, false); }

    // Seats offering a main button, in seat order.
    std::vector<int> Offered(int option = 0) const {
        std::vector<int> out;
        for (int s = 0; s < 10; ++s)
            if (seats[static_cast<size_t>(s)].actions.HasAction(option)) out.push_back(s);
        return out;
    }
    // Looks for an exact match in the whole log, so it also finds texts that message no longer
    // holds.
    bool SawMessage(const std::string& text) const {
        for (const auto& m : messages)
            if (m.second == text) return true;
        return false;
    }

  private:
    GameManager& gm_;
};

}  // namespace qvtest
