/*
 * Draws a pretend match table and supplies the machinery the tutorial scripts run on. Build
 * creates the widgets once, overlay included, and ends with PrepareGameRoom, the reset used again
 * whenever a part starts or the tutorial stops. PlayTutorial chooses a part; from there a script
 * alternates between waiting for a tap, recorded in await_, and playing an announcement, which
 * marks the script Busy, hides the overlay and hands on to a callback that sets the next wait.
 * TutorialDone reports a finished part and starts the next one or opens the main screen, while
 * Leave drops what is pending and goes back.
 */
#include "tutorial/TutorialGamePanel.h"

#include "engine/Engine.h"
#include "match/PlayerFrame.h"
#include "protocol/Lobby.h"
#include "services/LanguageManager.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "session/ServerLink.h"
#include "session/Sounds.h"
#include "tutorial/HowToPanel.h"
#include "tutorial/PopUpGameTutorial.h"
#include "ui/Theme.h"

namespace {
// The table as the match screen draws it: two columns of five at 0.8 of
// their size, the middle free for the central message.
constexpr float kTableScale = 0.8f;
// The seat table has the same anchor and the same y of -810, which puts the plate between its two
// columns; move both together.
const ui::Vec2 kMidPlatePos{0, -810};
const ui::Vec2 kMidPlateSize{540, 520};
constexpr float kNoticeFont = 46;
const ui::Color kCentrePlate = ui::Color::FromBytes(14, 12, 20, 200);

// Even indices go left and odd ones right, two seats to a row from the top down. Seat 0 is at
// (-500, 662); seat 7 is at (500, -331), since 7 / 2 is 3 in integers and 662 - 993 = -331. These
// are table units, before the 0.8 scale.
ui::Vec2 SeatPosition(int i) {
    const float x = (i % 2 == 0) ? -500.0f : 500.0f;
    const float y = 662.0f - 331.0f * static_cast<float>(i / 2);
    return {x, y};
}

// The scheme names are labels, not literal colours: Gray gives full white and Aqua a yellow. A
// scheme without a case gets zero alpha, so the tinted pictures fade out.
ui::Color SchemeTint(BGColor c) {
    switch (c) {
        case BGColor::Purple:
            return ui::Color::FromBytes(194, 0, 251);
        case BGColor::Green:
            return ui::Color::FromBytes(21, 253, 129);
        case BGColor::Black:
            return ui::Color::FromBytes(50, 50, 50);
        case BGColor::Gray:
            return ui::Color::FromBytes(255, 255, 255);
        case BGColor::Aqua:
            return ui::Color::FromBytes(255, 222, 0);
        default:
            return ui::Color{0, 0, 0, 0};
    }
}
}  // namespace

TutorialGamePanel::TutorialGamePanel(const LobbyContext& lobby, GamePanel* match)
    : ui::Panel("tutorialGamePanel", lobby.engine), gamePanel(match), lobby_(lobby) {
    Build();
    lobby_.navigator.SetBackKey(*this, [this] { Leave(); });
}

void TutorialGamePanel::Build() {
    stretch = true;
    auto& e = engine();
    const auto& t = ui::theme();

    background_ = &Add<ui::Image>("BackGround", "BackGround");
    background_->stretch = true;
    background_->raycastTarget = true;

    auto& table = Add<ui::Node>("players");
    table.size = {1350, 1700};
    table.anchor = {0.5f, 1};
    table.position = {0, -810};
    table.scale = {kTableScale, kTableScale};
    for (int i = 0; i < kSeats; ++i) {
        auto& seat = table.Add<PlayerFrame>(std::to_string(i), e, lobby_.tables, nullptr, i);
        seat.position = SeatPosition(i);
        tutPlayers[static_cast<size_t>(i)] = &seat;
    }

    // The middle: a rim that takes the scheme's colour around the dark plate
    // the message is written on, so the text reads under every scheme.
    midArea = &Add<ui::Image>("midArea");
    midArea->anchor = {0.5f, 1};
    midArea->position = kMidPlatePos;
    midArea->size = {kMidPlateSize.x + 12, kMidPlateSize.y + 12};
    midArea->cornerRadius = t.radius.panel;
    auto& plate = Add<ui::Image>("midPlate");
    plate.anchor = {0.5f, 1};
    plate.position = kMidPlatePos;
    plate.size = kMidPlateSize;
    plate.color = kCentrePlate;
    plate.cornerRadius = t.radius.panel;
    midNotice = &Add<ui::Text>("midNotice", "TUTORIAL", kNoticeFont);
    midNotice->anchor = {0.5f, 1};
    midNotice->position = {0, kMidPlatePos.y};
    midNotice->size = {kMidPlateSize.x - 20, kMidPlateSize.y - 40};
    midNotice->bold = true;
    midNotice->color = t.color.textOnDark;

    // The bottom: the chat's dark frame under a line in the scheme's colour.
    auto& frame = Add<ui::Image>("botFrame");
    frame.anchor = {0.5f, 0};
    frame.pivot = {0.5f, 0};
    frame.size = {826, 405};
    frame.color = t.color.chatFrame;
    botArea = &Add<ui::Image>("botArea");
    botArea->anchor = {0.5f, 0};
    botArea->pivot = {0.5f, 0};
    botArea->position = {0, 405};
    botArea->size = {engine::kCanvasWidth, 8};

    // The match screen's controls as pictures: the scheme tints them, and the
    // overlay's copies take the taps when a step needs them.
    auto icon = [this](const char* name, const char* sprite, ui::Vec2 anchor,
                       ui::Vec2 pos) -> ui::Image* {
        auto& i = Add<ui::Image>(name, sprite);
        i.anchor = anchor;
        i.position = pos;
        i.size = {100, 100};
        return &i;
    };
    btn1 = icon("btn1", "btnRoles", {0, 1}, {200, -70});
    btn2 = icon("btn2", "btnSettings", {1, 1}, {-70, -70});
    btn3 = icon("btn3", "btnGift", {1, 0}, {-60, 300});
    btnM = icon("btnM", "btnMic", {0, 0}, {60, 300});
    btnS = icon("btnS", "btnEmote", {0, 0}, {60, 140});
    btnE = &Add<ui::Button>("btnE", "btnExit");
    btnE->anchor = {0, 1};
    btnE->position = {70, -70};
    btnE->size = {110, 110};
    btnE->AddListener([this] { Leave(); });

    popUpGameTutorial = &Add<PopUpGameTutorial>(e, lobby_.language, lobby_.tables, *this);
    // Entry 10 is the large card inside the overlay, not a seat of the table. It must be set
    // before PrepareGameRoom below, which goes through all eleven pointers.
    tutPlayers[kLearnerCard] = popUpGameTutorial->frame1Seat;
    popUpGameTutorial->SetActive(false);
    // The way out stays above the overlay, which takes every other tap.
    btnE->SetAsLastSibling();
    PrepareGameRoom();
}

// Only the lobby music is silenced; the clips of the steps play through gameAudio, a separate
// source.
void TutorialGamePanel::OnShow() {
    midNotice->text = "TUTORIAL";
    lobby_.sounds.audioSource.Stop();
}

void TutorialGamePanel::OnHide() {
    auto& music = lobby_.sounds.audioSource;
    if (!music.IsPlaying() && !music.clip.empty()) music.Play();
}

std::string TutorialGamePanel::Text(const std::string& key,
                                    const std::vector<std::string>& par) const {
    return par.empty() ? lobby_.language.GetText(key) : lobby_.language.GetText(key, par);
}

std::string TutorialGamePanel::StepKey(const char* prefix, int step) {
    return std::string(prefix) + (step < 10 ? "0" : "") + std::to_string(step);
}

// ---------------------------------------------------------------- the table

void TutorialGamePanel::PrepareGameRoom() {
    for (PlayerFrame* seat : tutPlayers) {
        seat->ResetState(false);
        // The seats only show: nothing on them answers a tap.
        seat->Visit([](ui::Node& n) {
            // Button is tested first because it derives from Image: a button is made inert through
            // interactable, while a plain picture stops taking taps.
            if (auto* b = dynamic_cast<ui::Button*>(&n))
                b->interactable = false;
            else if (dynamic_cast<ui::Image*>(&n) != nullptr)
                n.raycastTarget = false;
        });
    }
    ChangeBackColor(BGColor::Gray);
    midNotice->text = "TUTORIAL";
    // An announcement cut short can leave the text shrunk or red, so scale and colour are put back
    // along with the words.
    midNotice->scale = {1, 1};
    midNotice->color = ui::theme().color.textOnDark;
    curStep = 0;
    tutErosFirstDone = false;
}

// Accepts 0 to 10 and ignores other numbers. The player is also brought back to life, so a later
// call undoes an earlier kill.
void TutorialGamePanel::CreatePlayer(int num, int mask) {
    if (num < 0 || num > kLearnerCard) return;
    PlayerFrame& seat = *tutPlayers[static_cast<size_t>(num)];
    seat.ChangeName(playerNames[static_cast<size_t>(num)], 0, false);
    // The remainder gives the learner's card, entry 10, the colour number of seat 0: both stand
    // for the same player.
    seat.ChangeColor(num % kSeats);
    seat.Disconnected(false);
    seat.LastMask = static_cast<uint8_t>(mask);
    seat.LastFrame = seat.LastBG = seat.LastTomb = 0;
    seat.KillPlayer(false);
    seat.ChangeLevel(1);
    seat.ChangeExperience(0, 100);
    seat.ChangeRank(0);
    seat.ChangeBestRole(0);
    seat.ChangeWinRatio(500);
    seat.OpenFrame(true);
    seat.ShowColor(true);
}

void TutorialGamePanel::ChangeBackColor(BGColor color) {
    const ui::Color tint = SchemeTint(color);
    auto& tw = engine().tweens();
    for (ui::Image* item : {background_, midArea, botArea, btn1, btn2, btn3, btnM, btnS,
                            static_cast<ui::Image*>(btnE)}) {
        if (item == nullptr) continue;
        // A scheme can change before the previous half-second fade has ended; the old tween is
        // dropped so that two don't pull the colour different ways.
        tw.KillTarget(*item);
        Own(tw.ColorTo(*item, tint, 0.5));
    }
}

void TutorialGamePanel::TakeSounds() {
    if (gamePanel == nullptr) return;
    const GamePanel& g = *gamePanel;
    audioTourDark = g.audioTourDark;
    audioTourBright = g.audioTourBright;
    audioTombKill = g.audioTombKill;
    audioTombHang = g.audioTombHang;
    audioCaptive = g.audioCaptive;
    audioLegend = g.audioLegend;
    audioSorcerer = g.audioSorcerer;
    audioEros = g.audioEros;
    audioHealer = g.audioHealer;
    audioLeader = g.audioLeader;
    audioTourLeader = g.audioTourLeader;
    audioTourVote = g.audioTourVote;
    audioTourDefend = g.audioTourDefend;
}

// Asking for the clip that is already playing lets it run on from where it is, with its loop flag
// unchanged. Otherwise the source is stopped before the clip is exchanged.
void TutorialGamePanel::PlaySound(const std::string& clip, bool loop) {
    engine::AudioSource& src = lobby_.sounds.gameAudio;
    if (src.clip == clip && src.IsPlaying()) return;
    src.Stop();
    src.clip = clip;
    src.loop = loop;
    src.Play();
}

void TutorialGamePanel::StopSound() {
    if (lobby_.sounds.gameAudio.IsPlaying()) lobby_.sounds.gameAudio.Stop();
}

// ---------------------------------------------------------------- announcements

void TutorialGamePanel::ShowMid(const std::string& message) {
    auto& tw = engine().tweens();
    tw.KillTarget(*midNotice);
    auto seq = tw.NewSequence();
    seq->Append(tw.Scale(*midNotice, {0, 0}, 0.25))
        ->AppendCallback([this, message] { midNotice->text = message; })
        ->Append(tw.Scale(*midNotice, {1, 1}, 0.25));
    Own(engine::TweenPtr(seq));
}

void TutorialGamePanel::Announce(BGColor color, const std::string& message,
                                 std::function<void()> func) {
    Announce2Func(color, message, std::string(), {}, std::move(func));
}

void TutorialGamePanel::Announce2(BGColor color, const std::string& message,
                                  const std::string& message2, std::function<void()> func) {
    Announce2Func(color, message, message2, {}, std::move(func));
}

// One message, or two with an effect just before the second: the overlay
// steps aside for the table, then comes back and hands on to `func`.
void TutorialGamePanel::Announce2Func(BGColor color, const std::string& message,
                                      const std::string& message2,
                                      std::function<void()> messagefunc,
                                      std::function<void()> func) {
    // Set before the first delay, so taps are ignored from here on; func has to set the next wait
    // or the script stays Busy. With one message func runs after 1 + 2 + 0.5 = 3.5 seconds, with
    // two after 1 + 2 + 2 + 0.5 = 5.5.
    AwaitFor(Await::Busy);
    popUpGameTutorial->HideAll();
    auto back = [this, func] {
        popUpGameTutorial->SetActive(true);
        After(0.5, func);
    };
    After(1, [=, this] {
        popUpGameTutorial->SetActive(false);
        ChangeBackColor(color);
        ShowMid(message);
        After(2, [=, this] {
            // An empty second message ends the announcement here and messagefunc isn't called, so
            // an effect needs a text to go with it.
            if (message2.empty()) return back();
            if (messagefunc) messagefunc();
            ShowMid(message2);
            After(2, back);
        });
    });
}

// ---------------------------------------------------------------- parts

void TutorialGamePanel::PlayTutorial(int tutNum) {
    if (tutNum < 0 || tutNum > 3) return;
    TakeSounds();
    isPlayAll = tutNum == 0;
    if (tutNum <= 1)
        StartRoles();
    else if (tutNum == 2)
        StartTours();
    else
        StartButtons();
}

void TutorialGamePanel::AwaitFor(Await what) {
    await_ = what;
}

// FT_LOBBY, LOBBY_TUTORIAL, byte: the part finished, every time it is.
void TutorialGamePanel::TutorialDone() {
    const std::uint8_t finished = tutorialType;
    lobby_.link.SendLobby(protocol::Encode(protocol::lobby::TutorialRequest{.tutorial = finished}));
    AwaitFor(Await::None);
    // Playing everything runs parts 1, 2 and 3 with a report after each; a part started alone
    // falls through to the ending below.
    if (isPlayAll && finished == 1) return StartTours();
    if (isPlayAll && finished == 2) return StartButtons();
    isPlayAll = false;
    tutorialType = 0;
    popUpGameTutorial->Stop();
    PrepareGameRoom();
    // Has to follow PrepareGameRoom, which starts a fade to Gray; this call cancels that fade, so
    // Black wins.
    ChangeBackColor(BGColor::Black);
    lobby_.navigator.Open<MainPanel>();
}

void TutorialGamePanel::Leave() {
    // Pending delays go first: a callback left alive could show a step on the cleared table.
    // KillTweens also precedes PrepareGameRoom, whose own fade back to Gray it could otherwise
    // stop. No report is sent for an unfinished part.
    CancelRoutines();
    KillTweens();
    popUpGameTutorial->Stop();
    StopSound();
    AwaitFor(Await::None);
    tutorialType = 0;
    isPlayAll = false;
    PrepareGameRoom();
    lobby_.navigator.Back<HowToPanel>();
}
