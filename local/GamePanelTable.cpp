/*
 * Shows a local match on the shared match screen and passes the screen's taps back to the game.
 * Calls from the game mostly change the panel's model and then redraw the seat concerned, so what
 * is drawn follows from the model. Taps go the other way, through the game pointer that Connect
 * sets. PrepareRoomOffline has to run before a match, as it clears the screen and registers this
 * table as its input; that registration is also what StillLocal tests.
 */
#include "local/GamePanelTable.h"

#include "local/FitText.h"
#include "local/LocalGame.h"
#include "match/ChatLog.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "match/PopUpGameEndPanel.h"
#include "match/SidePanels.h"
#include "net/Define.h"
#include "services/LanguageLabel.h"
#include "ui/Factories.h"

namespace {

// Both callers pass the same position, so the start and add-time buttons lie on top of each other.
// They are shown in turn: start before the match, add time while a timed phase runs.
ui::Button& BarButton(ui::Node& bar, match::MatchHost& host, const char* name, const char* key,
                      ui::Vec2 pos) {
    auto& b = ui::MakeButton(bar, name, host.language(), key, pos, {460, 130});
    b.anchor = {0.5f, 0};
    return b;
}

}  // namespace

GamePanelTable::GamePanelTable(GamePanel& panel) : host_(panel.host()), panel_(panel) {
    // The local bottom bar holds the two buttons only local play has.
    ui::Node& bar = panel_.BottomFrameLocal != nullptr ? *panel_.BottomFrameLocal : panel_;
    LocalStartButton = &BarButton(bar, host_, "LocalStartButton", "IDS_LOCALSTART", {0, 160});
    LocalAddSecondButton =
        &BarButton(bar, host_, "LocalAddSecondButton", "IDS_LOCALADDSECOND", {0, 160});
    LocalAddSecondButton->SetActive(false);
    // Only the name: the table must not tell the others what the player holds.
    turnPlate = &ui::MakePanel(bar, "turnPlate", {760, 110});
    turnPlate->anchor = {0.5f, 0};
    turnPlate->position = {0, 320};
    turnLine = &ui::MakeText(*turnPlate, "turnLine", ui::theme().font.heading, {740, 100});
    turnLine->bold = true;
    turnLine->wrap = false;
    turnPlate->SetActive(false);
    host_.AttachClickSound(bar);
}

// The listeners keep a reference to `game` and game_ a bare pointer, neither owning it, so it must
// outlive their use.
void GamePanelTable::Connect(LocalGame& game) {
    LocalStartButton->AddListener([&game] { game.LocalGameStart(); });
    LocalAddSecondButton->AddListener([&game] { game.LocalAddSecond(); });
    game_ = &game;
}

// game_ is null until Connect has run, and a tap before that is dropped. The other tap handlers
// guard in the same way.
void GamePanelTable::Vote(int vote1, int vote2) {
    if (game_ != nullptr) game_->LocalVote(vote1, vote2);
}
void GamePanelTable::LegendKill(int seat) {
    if (game_ != nullptr) game_->LocalLegendKill(seat);
}
void GamePanelTable::Skip() {
    if (game_ != nullptr) game_->ActionSkip_Click();
}
void GamePanelTable::Kill() {
    if (game_ != nullptr) game_->ActionKill_Click();
}
void GamePanelTable::ActionsClosed() {
    // A turn's reveals end with its buttons.
    ShowTurnOf(-1);
    panel_.model.HideLocalReveals();
    for (match::SeatValue& v : panel_.model.seats) v.lover = false;
    panel_.DrawSeats();
    // Told last on purpose: OnCloseActions may put back the card a pick has just revealed, and the
    // clearing above would wipe it if it came afterwards.
    if (game_ != nullptr) game_->OnCloseActions();
}

void GamePanelTable::PrepareRoomOffline() {
    GamePanel& p = panel_;
    // A message, countdown or half-time action of an earlier match must not
    // land in this one.
    p.CancelMatchRoutines();
    p.SetInput(this);
    p.model.started = false;
    p.model.night = p.model.leaderChooseTour = false;
    if (p.BottomFrameLocal != nullptr) p.BottomFrameLocal->SetActive(true);
    if (p.BottomFrameOnline != nullptr) p.BottomFrameOnline->SetActive(false);
    LocalStartButton->SetActive(true);
    LocalAddSecondButton->SetActive(false);
    p.btnCode->SetActive(false);
    p.btnInvite->SetActive(false);
    p.model.ClearSeats(true);
    p.DrawSeats();
    p.CloseActions();
    ShowTurnOf(-1);
    p.HideSkipVote();
    p.model.chat.Clear();
    p.DrawChat();
    p.midClass->text.clear();
    p.btnSkip->SetActive(false);
    p.btnKill->SetActive(false);
    p.isMuted = p.isForceMuted = false;
    p.selectedGift = -1;
    p.MicDisable->SetActive(false);
    p.micButton->color = ui::theme().color.microphoneMuted;
    p.midNotice->text = host_.GetText("IDS_facetoface");
    p.midNotice->scale = {1, 1};
    p.midCounter->text.clear();
    p.model.Reset(p.model.room.ranked);
    p.CloseBottomPage();
    p.ChangeColorGame(BGColor::Gray);
    for (ui::Node* n : std::initializer_list<ui::Node*>{
             p.RolesPanel, p.ExitPanel, p.popUpProfilePanel, p.popUpReportPanel,
             p.popUpFriendReqPanel, p.popUpGameEndPanel, p.popUpGameEndRankPanel,
             p.popUpGameSettingsPanel})
        if (n != nullptr) n->SetActive(false);
}

// LocalGame asks this on updates during a match and before a delayed step runs, and gives the
// match up once another input has replaced this one.
bool GamePanelTable::StillLocal() const {
    return panel_.Input() == this;
}

// Only the model changes here; nothing is redrawn. The tour is kept in a byte, and the 255 that
// LocalGame passes before a match still fits.
void GamePanelTable::SetMatchState(bool started, int tour, bool night, bool leaderChooseTour) {
    panel_.model.started = started;
    panel_.model.tour = static_cast<uint8_t>(tour);
    panel_.model.night = night;
    panel_.model.leaderChooseTour = leaderChooseTour;
}

void GamePanelTable::SetTurn(int actingRole, bool killing) {
    panel_.model.selfRole = static_cast<uint8_t>(actingRole);
    panel_.model.killing = killing;
}

void GamePanelTable::SeatPlayer(int s, const std::string& nick, int mask) {
    if (panel_.Seat(s) == nullptr) return;
    match::SeatCard card;
    card.nick = nick;
    card.mask = static_cast<uint8_t>(mask);
    panel_.model.SeatPlayer(s, card);
    panel_.DrawSeat(s);
}

void GamePanelTable::ShowAddButton(int s, bool shown) {
    if (PlayerFrame* f = panel_.Seat(s)) {
        f->EmptyAdd->SetActive(shown);
        // The hourglass takes the add marker's place.
        f->emptyMark->SetActive(!shown);
    }
}

void GamePanelTable::KillPlayer(int s, bool dead) {
    if (match::SeatValue* v = panel_.model.SeatAt(s)) v->dead = dead;
    panel_.DrawSeat(s);
}

// LocalGame calls this for the whole table when the leader changes, with `on` true for one seat at
// most, which takes the mark from the old one.
void GamePanelTable::ShowLeader(int s, bool on) {
    panel_.model.SetLeader(s, on);
    panel_.DrawSeat(s);
}

void GamePanelTable::ShowVote(int s, int voter) {
    panel_.model.AddVote(s, voter);
    panel_.DrawSeat(s);
}

void GamePanelTable::HideVote(int s) {
    panel_.model.ClearVotes(s);
    panel_.DrawSeat(s);
}

void GamePanelTable::ShowLove(int s, bool on) {
    if (match::SeatValue* v = panel_.model.SeatAt(s)) v->lover = on;
    panel_.DrawSeat(s);
}

void GamePanelTable::LocalShowSide(int s, bool shown, int role) {
    panel_.model.ShowLocalSide(s, shown, role);
    panel_.DrawSeat(s);
}

void GamePanelTable::LocalShowRole(int s, int role) {
    panel_.model.ShowLocalRole(s, role);
    panel_.DrawSeat(s);
}

void GamePanelTable::FrontClick(int s) {
    panel_.model.TurnLocalCard(s);
    panel_.DrawSeat(s);
}

// An empty view takes the seat's buttons away, as after the first lover is picked.
void GamePanelTable::SetActions(int s, const rules::SeatView& v) {
    panel_.ShowSeatButtons(s, v);
}

// Gives an empty string for a seat without a frame. The coloured form also needs a taken seat with
// a known colour, and is rich text for messages, so plain labels such as the turn plate ask for
// the uncoloured one.
std::string GamePanelTable::GetName(int s, bool withColor) const {
    if (panel_.Seat(s) == nullptr) return {};
    if (!withColor) return panel_.model.SeatName(s, false);
    // The name goes into the messages on the dark centre plate and chat: a
    // seat colour too dark to read there (seat 3's grey) is lifted, its hue kept.
    const match::SeatValue* v = panel_.model.SeatAt(s);
    const auto colour = FTServerCore::Define::SeatColor(s);
    if (v == nullptr || !v->taken || !colour) return {};
    return "<color=" +
           match::ChatLog::ReadableOnPanel(FTServerCore::Define::ColorHexFromColor(*colour)) + ">" +
           v->card.nick + "</color>";
}

void GamePanelTable::CloseActions() {
    panel_.CloseActions();
    ShowTurnOf(-1);
}

void GamePanelTable::ShowTurnOf(int s) {
    // Callers pass -1 to hide the plate: it has no seat, so the test fails and the old text is
    // left unseen.
    const bool shown = panel_.Seat(s) != nullptr && panel_.model.SeatAt(s) != nullptr;
    turnPlate->SetActive(shown);
    if (!shown) return;
    turnLine->text = host_.GetText("IDS_LOCALTURNOF", {panel_.model.SeatName(s, false)});
    // Measured after the text is set, as the whole translated line has to fit and not just the
    // name. Over a width of 740, a line of 20 characters gives 740 / (0.64 * 20), about 57.8, and
    // the heading size is used if that is smaller.
    turnLine->fontSize = local::FitFont(turnLine->text, ui::theme().font.heading, turnLine->size.x);
}
// One button serves two purposes: LocalGame ends a timed phase with it if one runs, and otherwise
// skips the open turn.
void GamePanelTable::ShowSkip(bool shown) {
    panel_.btnSkip->SetActive(shown);
}
void GamePanelTable::ShowKill(bool shown) {
    panel_.btnKill->SetActive(shown);
}
void GamePanelTable::ShowAddSecond(bool shown) {
    LocalAddSecondButton->SetActive(shown);
}
void GamePanelTable::ShowStartButton(bool shown) {
    LocalStartButton->SetActive(shown);
}
void GamePanelTable::ChangeAllFlagColors() {
    panel_.ChangeAllFlagColors();
}
void GamePanelTable::ShowSkipVote(int voter) {
    panel_.ShowSkipVote(voter);
}
void GamePanelTable::HideSkipVote() {
    panel_.HideSkipVote();
}

void GamePanelTable::PlaySteps(const match::Steps& steps) {
    panel_.Play(steps);
}

void GamePanelTable::StopSound() {
    panel_.StopSound();
}

void GamePanelTable::Play(local::Sound clip) {
    const GamePanel& p = panel_;
    const std::string* id = nullptr;
    // There is no default case, so a compiler can warn about a Sound added without a clip; `id`
    // then stays null and nothing is played.
    switch (clip) {
        case local::Sound::Connect:
            id = &p.audioConnect;
            break;
        case local::Sound::TombKill:
            id = &p.audioTombKill;
            break;
        case local::Sound::Leader:
            id = &p.audioLeader;
            break;
        case local::Sound::TourLeader:
            id = &p.audioTourLeader;
            break;
        case local::Sound::TourDark:
            id = &p.audioTourDark;
            break;
        case local::Sound::TourInDark:
            id = &p.audioTourInDark;
            break;
        case local::Sound::TourBright:
            id = &p.audioTourBright;
            break;
        case local::Sound::WinGood:
            id = &p.audioWinGood;
            break;
        case local::Sound::WinEvil:
            id = &p.audioWinEvil;
            break;
        case local::Sound::WinPolitician:
            id = &p.audioWinPolitican;
            break;
    }
    if (id != nullptr) host_.PlayOneShot(*id);
}

void GamePanelTable::ChangeColorGray() {
    panel_.ChangeColorGray();
}
void GamePanelTable::OpenMatch() {
    host_.OpenPanel(&panel_, false);
}

const char* GamePanelTable::LeaveQuestion() const {
    // People are seated but the match has not begun, so leaving would lose the seating. Null means
    // there is no special question to ask.
    const bool seated = game_ != nullptr && !game_->isGameStarted && game_->localLastPlayerID > 0;
    return seated ? "IDS_LOCALLEAVESEATED" : nullptr;
}
