// The local player's action buttons, the taps on them and the messages they
// send. The client offers buttons from the phase, the acting role the server
// names and its own role; the server alone decides whether a choice counts.
#include <exception>
#include <memory>

#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "protocol/Game.h"
#include "protocol/Report.h"

namespace Define = FTServerCore::Define;
namespace game = protocol::game;

// The turn is read from the model on each call and is the one input to both button rules:
// PrepareActions feeds it to OnlineButtons and ToggleKillChoice feeds it to OnlineKillChoice, so
// model changes have to be made before either is called.
match::OnlineTurn GamePanel::CurrentTurn() const {
    return model.Turn();
}

// The seat's actions are hidden first and then switched on one by one, so a button left from an
// earlier view does not survive into this one. A seat without a frame is skipped.
void GamePanel::ShowSeatButtons(int seat, const rules::SeatView& v) {
    PlayerFrame* f = Seat(seat);
    if (f == nullptr) return;
    f->HideActions();
    ui::Button* buttons[] = {f->btnAction0, f->btnAction1, f->btnAction2};
    for (int o = 0; o < 3; ++o) {
        if (!v.HasAction(o)) continue;
        buttons[o]->SetActive(true);
        f->SetActionLabel(o, host_.GetText(std::string(v.action[static_cast<size_t>(o)])));
    }
    if (v.twoButtons) f->btnTwo->SetActive(true);
}

// A view may describe fewer seats than the screen has: with 6 entries, seats 0 to 5 follow the
// view and the rest lose their buttons.
void GamePanel::ShowButtons(const rules::View& view) {
    btnSkip->SetActive(view.skip);
    btnKill->SetActive(view.killButton);
    for (int s = 0; s < kSeats; ++s) {
        if (static_cast<size_t>(s) < view.seats.size())
            ShowSeatButtons(s, view.seats[static_cast<size_t>(s)]);
        else
            players[static_cast<size_t>(s)]->HideActions();
    }
}

void GamePanel::PrepareActions() {
    // The acting role stays the Philosopher's until the server names one.
    if (model.actingRole == -1 && !model.SelfOut()) model.actingRole = Define::ROLE_PHILOSOPHER;
    // CurrentTurn takes its values from the model, so the default acting role above must be in
    // place before this call.
    ShowButtons(match::OnlineButtons(CurrentTurn()));
}

void GamePanel::CloseActions() {
    for (PlayerFrame* s : players) s->HideActions();
    btnSkip->SetActive(false);
    btnKill->SetActive(false);
    // Online this does nothing; it is there for other inputs set through SetInput.
    input_->ActionsClosed();
    if (model.tour == Define::TOUR_DARK_VOTING)
        ShowPanelMessageNow(host_.GetText("IDS_ROLEPHILOSOPHER"));
}

void GamePanel::ActionSkip_Click() {
    CloseActions();
    input_->Skip();
}

// Online this ends in ToggleKillChoice, which sends nothing: the kill goes out only when a seat is
// tapped.
void GamePanel::ActionKill_Click() {
    input_->Kill();
}

void GamePanel::ToggleKillChoice() {
    if (model.killing) {
        model.killing = false;
        PrepareActions();
        return;
    }
    // Only the seats change: the skip and kill buttons stay as they are.
    const rules::View choice = match::OnlineKillChoice(CurrentTurn());
    // The seats are indexed without the size check ShowButtons makes, so OnlineKillChoice has to
    // return an entry for every seat.
    for (int s = 0; s < kSeats; ++s) ShowSeatButtons(s, choice.seats[static_cast<size_t>(s)]);
    model.killing = true;
}

// The first button of a seat has three meanings, tried in this order: the kill's target, one of
// the Eros's lovers, or a plain vote with option 0.
void GamePanel::SeatAction0(int seat) {
    try {
        PlayerFrame* s = Seat(seat);
        if (s == nullptr) return;
        // killing is still true here, so the online ActionKill_Click switches it off and prepares
        // the normal buttons again. legendUsed is set before that, so they are built from a model
        // that knows the shot is spent.
        if (model.killing) {
            input_->LegendKill(seat);
            model.legendUsed = true;
            ActionKill_Click();
            return;
        }
        // The Eros names two lovers: the first tap only remembers the seat.
        if ((model.tour == Define::TOUR_DARK_VOTING || model.tour == Define::TOUR_EROS) &&
            model.selfRole == Define::ROLE_EROS) {
            // Taps on seat 4 and then seat 7 send Vote(7, 4): the second seat travels as the
            // target and the remembered one as the option. The tapped button is hidden so the same
            // seat cannot be chosen twice.
            if (model.firstLover == -1) {
                model.firstLover = seat;
                s->btnAction0->SetActive(false);
                return;
            }
            input_->Vote(seat, model.firstLover);
            CloseActions();
            return;
        }
        input_->Vote(seat, 0);
        CloseActions();
    } catch (const std::exception& e) {
        engine::Log("match: tap on seat {} dropped: {}", seat, e.what());
    }
}

void GamePanel::SeatAction1(int seat) {
    input_->Vote(seat, 1);
    CloseActions();
}

void GamePanel::SeatAction2(int seat) {
    input_->Vote(seat, 2);
    CloseActions();
}

void GamePanel::SeatActionSkip(int) {
    CloseActions();
    input_->Skip();
}

void GamePanel::ShowSkipVote(int voter) {
    skipPanel->SetActive(true);
    auto c = Define::SeatColor(voter);
    // Without a colour for the voter the panel still opens, but no mark is looked up or shown.
    if (!c) return;
    ui::Image* mark = skipVotes[static_cast<size_t>(voter)];
    mark->color = ui::Color::FromBytes(c->r, c->g, c->b, c->a);
    mark->SetActive(true);
}

void GamePanel::HideSkipVote() {
    skipPanel->SetActive(false);
    for (ui::Image* m : skipVotes) m->SetActive(false);
}

// ---------------------------------------------------------------- senders

namespace {

// The online match's answers to the taps: messages to the game server.
class OnlineInput : public match::MatchInput {
  public:
    explicit OnlineInput(GamePanel& game) : game_(game) {}
    void Vote(int vote1, int vote2) override { game_.Vote(vote1, vote2); }
    void LegendKill(int seat) override { game_.LegendKill(seat); }
    void Skip() override { game_.Skip(); }
    void Kill() override { game_.ToggleKillChoice(); }
    void ActionsClosed() override {}
    void Leave() override { game_.LeaveOnline(); }

  private:
    GamePanel& game_;
};

}  // namespace

// A null input selects the online one, which is created once and owned by the panel. Any other
// input stays the caller's and must outlive its use here. The taps use input_ unchecked, so this
// has to run before the first of them.
void GamePanel::SetInput(match::MatchInput* input) {
    if (online_ == nullptr) online_ = std::make_unique<OnlineInput>(*this);
    input_ = input != nullptr ? input : online_.get();
}

namespace {
// Only the low eight bits are kept: -1 goes out as 255 and 256 as 0.
uint8_t Byte(int v) {
    return static_cast<uint8_t>(v);
}
}  // namespace

void GamePanel::Vote(int vote1, int vote2) {
    host_.SendGame(
        protocol::Encode(game::VoteRequest{.target = Byte(vote1), .option = Byte(vote2)}));
}

void GamePanel::Skip() {
    host_.SendGame(protocol::Encode(game::SkipRequest{}));
}

void GamePanel::LegendKill(int playerID) {
    host_.SendGame(protocol::Encode(game::LegendKillRequest{.target = Byte(playerID)}));
}

void GamePanel::SendEmote(int index, int index2) {
    host_.SendGame(
        protocol::Encode(game::EmoteRequest{.pack = Byte(index), .emote = Byte(index2)}));
}

void GamePanel::SendGift(int playerID, int gift) {
    host_.SendGame(
        protocol::Encode(game::GiftRequest{.target = Byte(playerID), .gift = Byte(gift)}));
}

void GamePanel::SendReportPlayer(int playerID, const std::array<bool, 6>& causes) {
    host_.SendGame(
        protocol::Encode(protocol::report::Report{.seat = Byte(playerID), .causes = causes}));
}

void GamePanel::SendChalice(int chalice) {
    host_.SendGame(protocol::Encode(game::ChaliceRequest{.chalice = Byte(chalice)}));
}
