#include "match/GamePanel.h"

#include <cctype>
#include <exception>

#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "match/MatchHost.h"
#include "match/PopUpGameEndPanel.h"
#include "match/SidePanels.h"
#include "net/Define.h"
#include "protocol/Friend.h"
#include "services/LanguageLabel.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

namespace Define = FTServerCore::Define;

namespace {
// Tints of the colour schemes, by `lastColor`.
const std::array<ui::Color, 6> kTints = ui::theme().color.schemeTints;
// The fixed background of the role-assigning scheme (`aquaColor` of the
// background palette).
const ui::Color kAquaColor = ui::theme().color.schemeAqua;
const ui::Color kMicTint = ui::theme().color.microphoneMuted;

// Seat positions on the table, two columns of five.
// The table is drawn at kTableScale, so that five rows fit between the top
// buttons and the chat, and the columns hug the edges to leave the middle
// free for the central message.
constexpr float kTableScale = 0.8f;
// The middle of the table on the canvas, from the screen's top (the seats'
// columns leave kCentreWidth free between their vote marks).
constexpr float kCentreWidth = 520;
const ui::Vec2 kMidPlatePos{0, -810};
const ui::Vec2 kMidPlateSize{540, 520};
const ui::Vec2 kSelfPos{0, -222};
const ui::Vec2 kTimerSize{460, 26};
constexpr float kNoticeFont = 46;
constexpr float kCounterFont = 104;
constexpr float kSkipMark = 30;
const ui::Color kCentrePlate = ui::Color::FromBytes(14, 12, 20, 200);
ui::Vec2 SeatPosition(int i) {
    const float x = (i % 2 == 0) ? -500.0f : 500.0f;
    const float y = 662.0f - 331.0f * static_cast<float>(i / 2);
    return {x, y};
}
}  // namespace

GamePanel::GamePanel(std::unique_ptr<match::MatchHost> host, const economy::ContentTables& tables)
    : ui::Panel("gamePanel", host->engine()),
      ownHost_(std::move(host)),
      host_(*ownHost_),
      tables_(tables) {
    SetInput(nullptr);
    Build();
}

GamePanel::~GamePanel() {
    // The seats and pop-ups are children: they go with the panel. Tweens that
    // the panel stored are killed so no completion runs into a dead screen.
    for (engine::TweenPtr* t : {&tweenMid, &tweenTimer, &tweenChatOpacity})
        if (*t) (*t)->Kill();
}

void GamePanel::DrawSeat(int seat) {
    if (PlayerFrame* f = Seat(seat)) f->Draw(model.seats[static_cast<size_t>(seat)]);
}

void GamePanel::DrawSeats() {
    for (int s = 0; s < kSeats; ++s) DrawSeat(s);
    DrawSelfLine();
}

void GamePanel::DrawSelfLine() {
    const int role = model.selfRole;
    const economy::RoleCard* card = Define::IsRole(role) ? tables_.RoleCardAt(role) : nullptr;
    const bool shown = card != nullptr && !BottomFrameLocal->active();
    selfPlate->SetActive(shown);
    selfLine->SetActive(shown);
    if (!shown) return;
    // The card's name is the table's upper-case key: shown as a word.
    std::string name = card->RoleName;
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    const char* key = role == Define::ROLE_POLITICIAN ? "IDS_SELFPOLITICIAN"
                      : Define::IsEvilRole(role)      ? "IDS_SELFCHAOS"
                                                      : "IDS_SELFCOSMOS";
    selfLine->text = host_.GetText(key, {name});
    const Define::Rgba camp = Define::IsEvilRole(role) ? Define::RedTeam : Define::BlueTeam;
    selfPlate->color = ui::Color::FromBytes(camp.r, camp.g, camp.b, 230);
}

PlayerFrame* GamePanel::Seat(int seat) const {
    if (!Define::IsSeat(seat)) return nullptr;
    return players[static_cast<size_t>(seat)];
}

void GamePanel::Build() {
    stretch = true;
    auto& e = engine();

    auto& table = Add<ui::Node>("players");
    table.size = {1350, 1700};
    table.anchor = {0.5f, 1};
    table.position = {0, -810};
    table.scale = {kTableScale, kTableScale};
    for (int i = 0; i < kSeats; ++i) {
        auto& seat = table.Add<PlayerFrame>(std::to_string(i), e, tables_, this, i);
        seat.position = SeatPosition(i);
        players[static_cast<size_t>(i)] = &seat;
    }

    auto text = [this](const char* name, ui::Vec2 pos, ui::Vec2 size, float font) -> ui::Text& {
        auto& t = Add<ui::Text>(name, "", font);
        t.anchor = {0.5f, 1};
        t.position = pos;
        t.size = size;
        return t;
    };
    // The middle of the table, between the two columns of seats, holds the
    // phase: its message, the countdown in large figures over a bar that
    // empties with it, and the player's own note of the turn; all on one
    // dark plate, so they read over every colour scheme.
    auto plate = [this](const char* name, ui::Vec2 pos, ui::Vec2 size) -> ui::Image& {
        auto& p = Add<ui::Image>(name);
        p.anchor = {0.5f, 1};
        p.position = pos;
        p.size = size;
        p.color = kCentrePlate;
        return p;
    };
    plate("midPlate", kMidPlatePos, kMidPlateSize);
    midNotice = &text("midNotice", {0, kMidPlatePos.y + 150}, {kCentreWidth, 220}, kNoticeFont);
    midNotice->bold = true;
    midCounter = &text("midCounter", {0, kMidPlatePos.y - 40}, {320, 120}, kCounterFont);
    midCounter->bold = true;
    timerTrack = &Add<ui::Image>("timerTrack");
    timerTrack->anchor = {0.5f, 1};
    timerTrack->position = {0, kMidPlatePos.y - 130};
    timerTrack->size = kTimerSize;
    timerTrack->color = ui::theme().color.barTrack;
    timerBar = &timerTrack->Add<ui::Image>("timerBar");
    timerBar->size = kTimerSize;
    timerBar->color = ui::theme().color.barLevel;
    timerBar->fillMethod = ui::FillMethod::Horizontal;
    timerBar->fillAmount = 0;
    timerTrack->SetActive(false);
    midClass =
        &text("midClass", {0, kMidPlatePos.y - 205}, {kCentreWidth, 70}, ui::theme().font.detail);
    // The player's own role, camp and goal in one line, at the top middle.
    selfPlate = &plate("selfPlate", kSelfPos, {kCentreWidth + 20, 110});
    selfLine = &text("selfLine", kSelfPos, {kCentreWidth, 100}, ui::theme().font.detail);
    selfLine->bold = true;
    selfPlate->SetActive(false);
    selfLine->SetActive(false);

    auto button = [](ui::Node& parent, const char* name, ui::Vec2 anchor, ui::Vec2 pos,
                     ui::Vec2 size) -> ui::Button& {
        auto& b = parent.Add<ui::Button>(name);
        b.anchor = anchor;
        b.position = pos;
        b.size = size;
        b.color = ui::theme().color.buttonSecondary;
        return b;
    };
    exitButton = &button(*this, "btnE", {0, 1}, {70, -70}, {110, 110});
    exitButton->sprite = "btnExit";
    exitButton->AddListener([this] { BackButton2(); });
    // The code and the invitation share the top row between the roles and the
    // settings buttons, above the seats.
    btnCode = &button(*this, "btnCode", {1, 1}, {-650, -70}, {300, 90});
    txtCode = &btnCode->Add<ui::Text>("txtCode", "", ui::theme().font.small);
    txtCode->size = {290, 80};
    btnCode->AddListener([this] { CopyCodeClipboard(); });
    btnInvite = &button(*this, "btnInvite", {1, 1}, {-320, -70}, {260, 90});
    btnInvite->Add<ui::Text>("label", host_.GetText("IDS_INVITE"), ui::theme().font.small).size = {
        250, 80};
    btnInvite->AddListener([this] { ShowInviteFriends(); });
    btnRoles = &button(*this, "btnRoles", {0, 1}, {200, -70}, {110, 110});
    btnRoles->sprite = "btnRoles";
    btnRoles->AddListener([this] { OpenRoles(); });
    btnGameSettings = &button(*this, "btnGameSettings", {1, 1}, {-70, -70}, {110, 110});
    btnGameSettings->sprite = "btnSettings";
    btnGameSettings->AddListener([this] { OpenGameSettings(); });
    btnSkip = &button(*this, "btnSkip", {0.5f, 0}, {-140, 660}, {260, 100});
    btnSkip->Add<ui::Text>("label", host_.GetText("IDS_SKIP"), ui::theme().font.body).size = {250,
                                                                                              90};
    btnSkip->AddListener([this] { ActionSkip_Click(); });
    btnKill = &button(*this, "btnKill", {0.5f, 0}, {140, 660}, {260, 100});
    btnKill->Add<ui::Text>("label", host_.GetText("IDS_KILL"), ui::theme().font.body).size = {250,
                                                                                              90};
    btnKill->AddListener([this] { ActionKill_Click(); });

    skipPanel = &Add<ui::Node>("skipPanel");
    skipPanel->anchor = {0.5f, 0};
    skipPanel->position = {0, 770};
    skipPanel->size = {600, 40};
    for (int i = 0; i < kSeats; ++i) {
        // Seat-coloured like the marks on the seats, with the voter's number.
        auto& m = skipPanel->Add<ui::Image>("skipVote" + std::to_string(i));
        m.size = {kSkipMark, kSkipMark};
        m.position = {-225.0f + 50.0f * static_cast<float>(i), 0};
        auto& number = m.Add<ui::Text>("txtVoter", "", 22);
        number.size = m.size;
        number.bold = true;
        number.wrap = false;
        number.text = std::to_string(i + 1);
        if (auto c = Define::SeatColor(i))
            number.color = PlayerFrame::InkOn(ui::Color::FromBytes(c->r, c->g, c->b));
        m.SetActive(false);
        skipVotes[static_cast<size_t>(i)] = &m;
    }

    BuildBottom();
    BuildPopUps();

    // The exit confirmation: confirming leaves, cancelling closes it.
    ExitPanel = &Add<ui::Node>("ExitPanel");
    ui::AddPopUpBackdrop(*ExitPanel, ui::theme().popUp.dimStrong);
    // Its own frame, so the question never reads over the table's message.
    ui::MakePanel(*ExitPanel, "box", {820, 480}).position = {0, 20};
    exitQuestion = &ExitPanel->Add<services::LanguageLabel>(
        "txtExit", host_.language(), "IDS_EXITMATCH", ui::theme().font.popUpMessage);
    exitQuestion->size = {780, 200};
    exitQuestion->position = {0, 100};
    auto& yes = button(*ExitPanel, "btnExitConfirm", {0.5f, 0.5f}, {-160, -100}, {260, 110});
    yes.AddListener([this] { ExitConfirm(); });
    yes.Add<ui::Text>("label", host_.GetText("IDS_OK"), ui::theme().font.body).size = {250, 100};
    auto& no = button(*ExitPanel, "btnExitCancel", {0.5f, 0.5f}, {160, -100}, {260, 110});
    no.AddListener([this] { ExitCancel(); });
    no.Add<ui::Text>("label", "X", ui::theme().font.body).size = {250, 100};
    ExitPanel->SetActive(false);
    engine().SetBackLayer(*ExitPanel, [this] { ExitCancel(); });

    // The screen's tinted parts follow the colour scheme; the chat's frame
    // stays dark with its log, which a light tint would ring in white.
    changeColorItems = {exitButton, btnRoles, btnGameSettings};

    LoadGifts();
    LoadEmotes();
    chatInput->onSubmit = [this](const std::string& t) { SendChatMessage(t); };
    PrepareRoomOnline(false);
}

void GamePanel::BuildPopUps() {
    auto& e = engine();
    RolesPanel = &Add<RolePanel>(host_, tables_);
    popUpGameSettingsPanel = &Add<PopUpGameSettingsPanel>(host_, *this);
    popUpReportPanel = &Add<PopUpReportPanel>(host_, *this);
    popUpGameEndPanel = &Add<PopUpGameEndPanel>("popUpGameEndPanel", host_, *this, false);
    popUpGameEndRankPanel = &Add<PopUpGameEndPanel>("popUpGameEndRankPanel", host_, *this, true);
    for (ui::Panel* p :
         std::initializer_list<ui::Panel*>{RolesPanel, popUpGameSettingsPanel, popUpReportPanel,
                                           popUpGameEndPanel, popUpGameEndRankPanel})
        p->SetActive(false);
    for (ui::Panel* p : std::initializer_list<ui::Panel*>{popUpGameSettingsPanel, popUpReportPanel})
        e.SetBackLayer(*p, [p] { p->SetActive(false); });
}

// ---------------------------------------------------------------- room

void GamePanel::CancelMatchRoutines() {
    // A message, countdown or half-time action still pending from the last
    // match must not land in the next one (a revival on a reseated seat, a
    // stale "defending" text over "waiting for players").
    CancelRoutines();
    exitLock_ = 0;
    if (tweenMid) tweenMid->Kill();
    if (tweenTimer) tweenTimer->Kill();
    tweenMid.reset();
    tweenTimer.reset();
    timerTrack->SetActive(false);
}

void GamePanel::PrepareRoomOnline(bool isRanked) {
    CancelMatchRoutines();
    SetInput(nullptr);
    BottomFrameLocal->SetActive(false);
    BottomFrameOnline->SetActive(true);

    model.ClearSeats(false);
    DrawSeats();

    CloseActions();
    HideSkipVote();
    model.chat.Clear();
    DrawChat();
    midClass->text.clear();
    // The phase's tour stays until the actions are closed: closing them in
    // the night turn puts the Philosopher's line up.
    model.Reset(isRanked);
    DrawSelfLine();

    btnSkip->SetActive(false);
    btnKill->SetActive(false);
    isForceMuted = false;
    isMuted = true;
    selectedGift = -1;

    MicDisable->SetActive(true);
    try {
        if (voice.muteInput) voice.muteInput(true);
    } catch (const std::exception& ex) {
        engine::Log("match: muting the microphone failed: {}", ex.what());
    }
    micButton->color = kMicTint;

    midNotice->text = host_.GetText("IDS_WAITINGPLAYERS");
    midNotice->scale = {1, 1};
    midCounter->text.clear();

    btnCode->SetActive(false);
    btnInvite->SetActive(false);
    CloseBottomPage();
    ChangeColorGame(BGColor::Gray);

    for (ui::Node* n : std::initializer_list<ui::Node*>{
             RolesPanel, ExitPanel, popUpProfilePanel, popUpReportPanel, popUpFriendReqPanel,
             popUpGameEndPanel, popUpGameEndRankPanel, popUpGameSettingsPanel})
        if (n != nullptr) n->SetActive(false);

    LoadEmotes();
}

void GamePanel::OpenSeatProfile(int seat) {
    if (seat < 0 || static_cast<size_t>(seat) >= model.seats.size()) return;
    const match::SeatValue& v = model.seats[static_cast<size_t>(seat)];
    if (!v.taken || !v.card.profile) return;
    host_.OpenSeatProfile(seat, v.card);
}

void GamePanel::OpenSelf() {
    host_.OpenPanel(this, false);
}

void GamePanel::BackButton2() {
    if (!exitButton->interactable) return;
    const char* question = model.started ? "IDS_EXITMATCH" : input_->LeaveQuestion();
    if (question != nullptr) {
        exitQuestion->SetKey(question);
        ExitPanel->SetActive(true);
        return;
    }
    BackButton();
}

void GamePanel::ExitCancel() {
    ExitPanel->SetActive(false);
}

void GamePanel::LeaveOnline() {
    host_.DisconnectGame();
    try {
        if (voice.logoutAndRestart) voice.logoutAndRestart();
    } catch (const std::exception& ex) {
        engine::Log("match: voice logout failed: {}", ex.what());
    }
}

void GamePanel::BackButton() {
    input_->Leave();
    PrepareRoomOnline(false);
    ChangeColorGame(BGColor::Black);
    host_.ReturnToLobby();
}

// ---------------------------------------------------------------- colours

void GamePanel::ChangeColorGame(int color) {
    switch (color) {
        case 0:
            lastColor = 2;
            break;
        case 1:
            lastColor = 1;
            break;
        case 2:
            lastColor = 3;
            break;
        case 3:
            lastColor = model.room.ranked ? 5 : 0;
            break;
        case 4:
            lastColor = 5;
            break;
        case 5:
            lastColor = 4;
            break;
        default:
            break;  // an unknown scheme keeps the last tint
    }
    const ui::Color tint = kTints[static_cast<size_t>(lastColor)];
    auto& tw = engine().tweens();
    // A new scheme replaces one still fading in.
    for (ui::Image* item : changeColorItems) {
        if (item == nullptr) continue;
        tw.KillTarget(*item);
        Own(tw.ColorTo(*item, tint, 0.5));
    }
    ui::Image* backdrop = host_.Background();
    if (backdrop != nullptr) tw.KillTarget(*backdrop);
    if (backdrop != nullptr)
        Own(tw.ColorTo(*backdrop, color == static_cast<int>(BGColor::Aqua) ? kAquaColor : tint,
                       0.5));
}

void GamePanel::ChangeColorGame(BGColor color) {
    ChangeColorGame(static_cast<int>(color));
}

void GamePanel::ChangeAllFlagColors() {
    for (PlayerFrame* s : players) s->ShowColor(model.seats[static_cast<size_t>(s->seat())].taken);
}

// ---------------------------------------------------------------- buttons

void GamePanel::CopyCodeClipboard() {
    if (model.room.type != Define::ROOM_CUSTOM) return;
    engine().platform().SetClipboard(links.roomPassword ? links.roomPassword() : std::string());
}

void GamePanel::ShowInviteFriends() {
    host_.SendGame(protocol::Encode(protocol::friends::ListRequest{}));
}

void GamePanel::OpenRoles() {
    RolesPanel->SetActive(true);
}

void GamePanel::OpenGameSettings() {
    popUpGameSettingsPanel->SetActive(true);
}

// ---------------------------------------------------------------- sound

void GamePanel::PlaySound(const std::string& clip, bool loop) {
    engine::AudioSource& src = host_.MatchSound();
    if (src.clip == clip && src.IsPlaying()) return;
    src.Stop();
    src.clip = clip;
    src.loop = loop;
    src.Play();
}

void GamePanel::StopSound() {
    if (host_.MatchSound().IsPlaying()) host_.MatchSound().Stop();
}

// ---------------------------------------------------------------- voice rules

void GamePanel::MuteButton() {
    isMuted = !isMuted;
    MicDisable->SetActive(isMuted);
    micButton->color = kMicTint;
    if (voice.muteInput) voice.muteInput(isForceMuted || isMuted);
    host_.PlayOneShot(isMuted ? audioMicOff : audioMicOn);
}

void GamePanel::MuteForce(bool mute) {
    isForceMuted = mute;
    bool effective = mute;
    if (Define::IsEvilRole(model.selfRole)) {
        // The demons talk among themselves at night on their own channel.
        if (model.tour == Define::TOUR_DARK || model.tour == Define::TOUR_DARK_VOTING) {
            if (!model.SelfOut()) isForceMuted = false;
            try {
                if (voice.transmitNight) voice.transmitNight(true);
            } catch (const std::exception& ex) {
                engine::Log("match: night transmission failed: {}", ex.what());
            }
        } else {
            if (voice.muteInput) voice.muteInput(mute || isMuted);
            try {
                if (voice.transmitNight) voice.transmitNight(false);
            } catch (const std::exception& ex) {
                engine::Log("match: match transmission failed: {}", ex.what());
            }
        }
        effective = isForceMuted;
    }
    if (voice.muteInput) voice.muteInput(effective || isMuted);
}

// ---------------------------------------------------------------- fixed step

void GamePanel::FixedUpdate() {
    auto& platform = engine().platform();
    if (platform.KeyboardVisible()) {
        lastChatStatusOpen = true;
        SwitchToFullChat();
    } else if (lastChatStatusOpen) {
        lastChatStatusOpen = false;
        SwitchToMiniChat();
    }
    const bool menuShown = host_.LobbyShown();
    // A pop-up over the table closes first (the client's navigator already
    // does so before the fixed step; this screen also runs without one).
    if (!menuShown && engine().TakeBackKey() && !engine().CloseTopBackLayer()) BackButton2();
}
