/*
 * Builds the reward wheel and plays what the server reports: a winning segment becomes a turn of
 * the ring, a multiplier becomes a needle position and a set of enabled buttons. Answers arrive as
 * counters in the lobby views, polled each frame by TakeServerAnswers, which hands them to Spin
 * and ChangeMultiplier. A round runs from a multiplier above 0, through SendSpin and the answered
 * Spin, to GetReward, which puts the controls back to waiting and closes the panel. The animations
 * are kept as tween handles so that opening, hiding and a new spin can stop them. The ring and its
 * coins are separate objects, so the ring's angle has to be copied to the coins.
 */
#include "rewards/WheelAds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "economy/AdsBuilder.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "protocol/Lobby.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/LobbyViews.h"
#include "session/MainPanel.h"
#include "session/Navigator.h"
#include "session/RewardCooldown.h"
#include "session/ServerLink.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

namespace {
constexpr float kWheelY = 290;
constexpr float kWheelSize = 820;
constexpr float kWedgeLength = 395;  // from the ring's centre to its rim
// Keeps the wedge at 127 to 202, so a new length scales the width with it: 395 gives about 248.
// The segments' pivot is reckoned in the same 202 units.
constexpr float kWedgeWidth = kWedgeLength * 127.0f / 202.0f;
constexpr float kPrizeRadius = 230;
constexpr float kPrizeRingRadius = 350;
constexpr ui::Vec2 kStandSize{1000, 1270};
constexpr float kStandY = 320;
constexpr ui::Vec2 kBarSize{1000, 620};
constexpr float kBarRestY = 340;  // above the canvas's lower edge
constexpr float kGaugeY = 60;     // in the bottom bar
constexpr float kNeedleLength = 125;
constexpr float kIdleSeconds = 10;

float Radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}
// A point at `degrees` counter-clockwise of the top, the way the ring turns.
ui::Vec2 OnCircle(float degrees, float radius) {
    // The sine is negated because x grows to the right: 0 degrees gives (0, radius), 90 degrees
    // gives (-radius, 0), a quarter turn to the left.
    return {-std::sin(Radians(degrees)) * radius, std::cos(Radians(degrees)) * radius};
}
}  // namespace

float WheelAds::SpinAngle(int reward) {
    // For segment 3 this is -108 - 720 = -828, which looks the same as -108. The angle is
    // absolute, counted from the ring's unturned position, not from where it stands.
    return -kSegmentDegrees * static_cast<float>(reward) - 720.0f;
}

double WheelAds::SpinSeconds(int reward) {
    // From 5.0 seconds for segment 0 to 5.9 for segment 9, as the higher segments lie further
    // round.
    return 5.0 + 0.1 * reward;
}

float WheelAds::NeedleAngle(int multiplier) {
    // Indexed by the multiplier, so it needs kMaxMultiplier + 1 entries; raising the maximum needs
    // another angle here. The clamp keeps the index inside the table: 7 gives 60, the angle of 5.
    // The constructor places the marks with the same angles, so needle and marks agree.
    constexpr float kAngles[] = {-50, 0, 12.5f, 27.5f, 42.5f, 60};
    return kAngles[std::clamp(multiplier, 0, kMaxMultiplier)];
}

// Builds every control once, stores the rest positions the animations return to, and leaves the
// panel hidden. `ads` may be null; DoubleReward checks for it.
WheelAds::WheelAds(const LobbyContext& lobby, economy::AdsBuilder* ads)
    : ui::Panel("wheelAds", lobby.engine), lobby_(lobby), ads_(ads) {
    const auto& th = ui::theme();
    auto& lang = lobby.language;
    backdrop_ = &ui::AddPopUpBackdrop(*this, th.popUp.dim);

    imgStand = &ui::MakePanel(*this, "imgStand", kStandSize);
    imgStand->position = {0, kStandY};
    imgStand->cornerRadius = th.radius.popUp;
    auto& title = ui::MakeLabel(*imgStand, "txtTitle", lang, "IDS_WHEEL", th.font.popUpTitle,
                                {700, 80}, {0, kStandSize.y / 2 - 60});
    title.color = th.color.textOnDark;
    btnClose =
        &ui::MakeButton(*imgStand, "btnClose", {kStandSize.x / 2 - 70, kStandSize.y / 2 - 60},
                        {90, 90}, th.buttonSmall);
    btnClose->sprite = "btnClose";
    btnClose->AddListener([this] { ClosePanel(); });

    // The light: a ring that glows around the wheel's rim.
    wheelLight = &Add<ui::Image>("wheelLight");
    wheelLight->size = {kWheelSize + 50, kWheelSize + 50};
    wheelLight->position = {0, kWheelY};
    wheelLight->cornerRadius = (kWheelSize + 50) / 2;
    wheelLight->color = th.color.textOnDark;

    wheelAll = &Add<ui::Image>("wheelAll");
    wheelAll->size = {kWheelSize, kWheelSize};
    wheelAll->position = {0, kWheelY};
    wheelAll->cornerRadius = kWheelSize / 2;
    wheelAll->color = th.color.panelList;

    // The ring draws nothing itself; its segments do, each a wedge the size
    // of the ring. Segment k points 36 * k degrees counter-clockwise of the
    // top, so the ring turned to -36 * k brings it under the pointer.
    wheelCircle = &wheelAll->Add<ui::Image>("wheelCircle");
    wheelCircle->size = {0, 0};
    for (int k = 0; k < kSegments; ++k) {
        const float deg = kSegmentDegrees * static_cast<float>(k);
        auto& seg = wheelCircle->Add<ui::Image>("segment" + std::to_string(k), "wheelSegment");
        // The picture is the wedge alone, its tip at the foot: it turns
        // about the ring's centre.
        seg.size = {kWedgeWidth, kWedgeLength};
        // The tip sits 3 of the picture's 202 units above its lower edge. With the pivot there,
        // turning a segment swings it about the ring's centre instead of its own middle.
        seg.pivot = {0.5f, 3.0f / 202.0f};
        seg.rotation = deg;
        seg.color = k % 2 == 0 ? th.color.buttonPrimary : th.color.actionAlternative;
        // The offset counts from the wedge's middle: 230 - 197.5 = 32.5 above it, which is 230
        // from the wedge's foot. As a child of the segment, the number turns with it.
        auto& prize = ui::MakeText(seg, "txtPrize", th.font.popUpMessage, {140, 64},
                                   {0, kPrizeRadius - kWedgeLength / 2});
        prize.text = std::to_string(kPrizes[static_cast<std::size_t>(k)]);
        prize.color = th.color.textOnDark;
        prize.bold = true;
    }
    // The prize ring: a coin at the outer end of each segment, turning with the wheel.
    rewardBar = &wheelAll->Add<ui::Image>("rewardBar");
    rewardBar->size = {0, 0};
    for (int k = 0; k < kSegments; ++k) {
        const float deg = kSegmentDegrees * static_cast<float>(k);
        auto& coin = rewardBar->Add<ui::Image>("coin" + std::to_string(k), "iconCoin");
        coin.size = {54, 54};
        // The coins are not children of the segments, so each needs its own place on the circle as
        // well as its own turn.
        coin.position = OnCircle(deg, kPrizeRingRadius);
        coin.rotation = deg;
        coin.preserveAspect = true;
    }
    // The hub is the spin button.
    wheelMid = &wheelAll->Add<ui::Button>("wheelMid", "wheelHub");
    wheelMid->size = {240, 240};
    wheelMid->color = th.color.actionPrimary;
    wheelMid->AddListener([this] { SendSpin(); });
    spinText =
        &ui::MakeLabel(*wheelMid, "spinText", lang, "IDS_SPIN", th.font.popUpHeading, {200, 90});
    spinText->color = th.color.textOnDark;
    spinText->bold = true;

    // The pointer over the ring's top edge, its lower point on the segment won.
    wheelArrow = &Add<ui::Image>("wheelArrow");
    wheelArrow->size = {0, 0};
    wheelArrow->position = {0, kWheelY + kWheelSize / 2 - 10};
    auto& pointer = wheelArrow->Add<ui::Image>("pointer");
    pointer.size = {90, 90};
    // A square turned by 45 degrees stands on a corner. That corner lies about 64 below the
    // centre, so it reaches over the rim onto the segment.
    pointer.rotation = 45;
    pointer.color = th.color.actionPrimary;
    auto& pointerIn = wheelArrow->Add<ui::Image>("pointerIn");
    pointerIn.size = {20, 70};
    pointerIn.position = {0, -20};
    pointerIn.color = th.color.textOnDark;

    txtPrize = &ui::MakeText(*imgStand, "txtPrize", th.font.caption, {900, 70},
                             {0, -kStandSize.y / 2 + 60});
    txtPrize->color = th.color.textOnDark;

    // The bottom bar: the multiplier's gauge over the two buttons.
    bottomBar = &ui::MakePanel(*this, "bottomBar", kBarSize);
    bottomBar->anchor = {0.5f, 0};
    bottomBar->position = {0, kBarRestY};
    bottomBar->cornerRadius = th.radius.popUp;
    // The gauge: the needle turns about the foot of the dial, the marks of
    // the multipliers stand around it on the bar.
    auto& gauge = bottomBar->Add<ui::Image>("gauge", "wheelHub");
    gauge.size = {300, 300};
    gauge.position = {0, kGaugeY};
    gauge.color = th.color.rowBackground;
    // Starts at 1: a multiplier of 0 has a needle position but no mark. For 1 the angle is 0, so
    // its mark stands straight above the dial at 212 + 60 = 272.
    for (int m = 1; m <= kMaxMultiplier; ++m) {
        const ui::Vec2 at = OnCircle(NeedleAngle(m), 212);
        auto& mark = ui::MakeText(*bottomBar, "x" + std::to_string(m), th.font.detail, {70, 44},
                                  {at.x, at.y + kGaugeY});
        mark.text = "x" + std::to_string(m);
        mark.color = th.color.textOnDark;
        mark.bold = true;
    }
    wheelMultiplier = &gauge.Add<ui::Image>("wheelMultiplier");
    wheelMultiplier->size = {14, kNeedleLength};
    wheelMultiplier->pivot = {0.5f, 0};
    wheelMultiplier->color = th.color.actionPrimary;
    wheelMultiplier->rotation = NeedleAngle(0);
    txtHint = &ui::MakeLabel(*bottomBar, "txtHint", lang, "IDS_WHEELWAIT", th.font.detail,
                             {900, 44}, {0, -120});
    txtHint->color = th.color.textOnDark;

    btnDoubleReward = &ui::MakeButton(*bottomBar, "btnDoubleReward", lang, "IDS_DOUBLEREWARD",
                                      {-235, -210}, {450, 130});
    btnDoubleReward->AddListener([this] { DoubleReward(); });
    imgDoubleSpin = &btnDoubleReward->Add<ui::Image>("imgDoubleSpin", "iconCoin");
    imgDoubleSpin->size = {56, 56};
    imgDoubleSpin->position = {-200, 52};
    imgDoubleSpin->preserveAspect = true;
    btnGetReward =
        &ui::MakeButton(*bottomBar, "btnGetReward", lang, "IDS_COLLECT", {235, -210}, {450, 130});
    btnGetReward->AddListener([this] { GetReward(); });

    // Must be read before the first OnShow, which moves both controls away from these places and
    // animates them back.
    vArrow = wheelArrow->position;
    vBottom = bottomBar->position;
    // Before the server has said anything the multiplier counts as 0: the
    // wheel asks for an advertisement first.
    btnGetReward->interactable = false;
    wheelMid->interactable = false;
    SetDoubleButton(true);

    lobby.engine.SetBackLayer(*this, [this] { ClosePanel(); });
    // The server's answers are taken every frame, shown or not.
    lobby.engine.AddUpdate(this, [this](double) { TakeServerAnswers(); });
    SetActive(false);
}

// Hides and disables together. SendSpin, by contrast, only disables the button, so it stays in
// view while the answer is awaited.
void WheelAds::SetDoubleButton(bool shown) {
    btnDoubleReward->SetActive(shown);
    btnDoubleReward->interactable = shown;
}

void WheelAds::TakeServerAnswers() {
    auto& wheel = lobby_.views.wheel;
    // The counter is compared, not the segment, so winning the same segment twice running still
    // counts as a new result. Spins are handled before multipliers: if both arrive in one frame,
    // Spin still reads the multiplier that held before.
    if (wheel.spins != seenSpins_) {
        seenSpins_ = wheel.spins;
        const int segment = wheel.spinSegment.value_or(0);
        // Spin uses the segment as an index into kPrizes, so one of 10 or more must be stopped
        // here.
        if (segment >= kSegments) {
            engine::Log("wheel: segment {} is not on the wheel; the spin is not shown", segment);
        } else if (!ActiveInTree() || closingNow_) {
            engine::Log("wheel: the result of a spin came while the wheel was closed");
        } else {
            Spin(segment);
        }
    }
    if (wheel.multipliers != seenMultipliers_) {
        seenMultipliers_ = wheel.multipliers;
        int m = wheel.multiplier.value_or(0);
        if (m > kMaxMultiplier) {
            engine::Log("wheel: multiplier {} is over {}; shown as {}", m, kMaxMultiplier,
                        kMaxMultiplier);
            m = kMaxMultiplier;
        }
        // Kept for the prize text in Spin. ChangeMultiplier only sets the controls, so GetReward's
        // call with 0 leaves this value alone.
        multiplier_ = m;
        ChangeMultiplier(m);
    }
}

// Stops the opening, closing and endless animations and drops their handles. `wheeltween` and
// `idle_` can hold the same tween, which then gets Kill twice. The needle is left out:
// ChangeMultiplier manages it, and it may move while the panel is hidden.
void WheelAds::KillRunning() {
    for (engine::TweenPtr* t :
         {&wheeltween, &doubleSpinTween, &lightTween, &opening_, &closing_, &idle_, &wheelTurn_,
          &hubTurn_, &arrowMove_, &barMove_, &standFade_, &textShake_, &lightColor_}) {
        if (*t) (*t)->Kill();
        t->reset();
    }
}

// Plays the opening as a chain of one-second stages: the wheel grows, the hub shrinks into place,
// then the pointer drops, so the pointer rests after about three seconds. The buttons are not
// touched; they show what the last ChangeMultiplier set.
void WheelAds::OnShow() {
    auto& tw = engine().tweens();
    const auto& th = ui::theme();
    closingNow_ = false;
    SetAsLastSibling();
    // Has to come before the resets below, or a tween left from the last showing would overwrite
    // the starting values.
    KillRunning();
    // Step 1: everything at its starting point.
    backdrop_->color.a = th.popUp.dim;
    wheelCircle->rotation = 0;
    rewardBar->rotation = 0;
    wheelAll->rotation = 0;
    wheelMid->rotation = 0;
    spinText->scale = {1, 1};
    wheelAll->scale = {0, 0};
    wheelLight->scale = {0, 0};
    wheelMid->scale = {3, 3};
    wheelArrow->SetActive(false);
    // With the rest height at 290 + 410 - 10 = 690, the pointer starts at 1380 and drops from
    // there.
    wheelArrow->position = {vArrow.x * 2, vArrow.y * 2};
    // The bar is 620 high and rests at 340 above the lower edge. At -340 its top is at -30, just
    // out of view.
    bottomBar->position = {vBottom.x, -vBottom.y};
    imgStand->color.a = 0;
    // Only before the first spin; later openings keep the text the last spin left.
    if (lastSegment_ < 0) txtPrize->text.clear();

    // Step 2: the bar comes up, the stand shows, the wheel turns once about
    // its upright axis while it grows; then the hub, then the pointer and the
    // ring's idle turn.
    barMove_ = Own(tw.Move(*bottomBar, vBottom, 1.0));
    standFade_ = Own(tw.Alpha(*imgStand, 1, 0.5));
    ui::Image* wheel = wheelAll;
    wheelTurn_ = Own(tw.Value(0, 1, 1.0, [wheel](double t) {
        // Seen edge-on half-way through the turn; never mirrored.
        const float s = static_cast<float>(t);
        // The width follows the cosine of one full turn: zero at t = 0.25 and 0.75, full at t = 1.
        // The absolute value keeps the scale from going negative.
        wheel->scale = {
            s * std::abs(std::cos(static_cast<float>(t) * 2 * std::numbers::pi_v<float>)), s};
    }));
    wheelTurn_->SetEase(engine::Ease::OutQuad)->OnComplete([this] {
        wheelAll->scale = {1, 1};
        auto& tw2 = engine().tweens();
        hubTurn_ = Own(tw2.Rotate(*wheelMid, -360, 1.0));
        hubTurn_->SetEase(engine::Ease::OutQuad);
        opening_ = Own(tw2.Scale(*wheelMid, {1, 1}, 1.0));
        opening_->OnComplete([this] {
            auto& tw3 = engine().tweens();
            wheelArrow->SetActive(true);
            arrowMove_ = Own(tw3.Move(*wheelArrow, vArrow, 1.0));
            arrowMove_->SetEase(easeArrow);
            // A spin answered during the opening keeps the ring to itself.
            if (!wheeltween || !wheeltween->IsActive()) {
                idle_ = Own(tw3.Rotate(*wheelCircle, wheelCircle->rotation - 360, kIdleSeconds));
                // Each round covers exactly 360 degrees, so the jump back at a restart cannot be
                // seen.
                idle_->SetEase(engine::Ease::Linear)->SetLoops(-1, engine::LoopType::Restart);
                // Sharing the handle lets Stop and the check above treat the idle turn like any
                // other wheel animation.
                wheeltween = idle_;
            }
            ui::Text* text = spinText;
            const float strength = ShakeStr;
            const int vibrato = ShakeVib;
            const bool fade = ShakeFade;
            // With strength 1 and vibrato 10 the word pulses ten times in the second, between 0.75
            // and 1.25 of its size at most, and the swing fades to nothing. The settings are
            // copied when the shake starts, so a change to the fields shows at the next opening.
            textShake_ = Own(tw3.Value(0, 1, 1.0, [text, strength, vibrato, fade](double t) {
                const double left = fade ? 1.0 - t : 1.0;
                const double wave = std::sin(t * vibrato * 2 * std::numbers::pi);
                // A quarter of the strength each way keeps the word readable.
                const float s = static_cast<float>(1.0 + 0.25 * strength * wave * left);
                text->scale = {s, s};
            }));
            textShake_->SetEase(engine::Ease::Linear)->OnComplete([text] { text->scale = {1, 1}; });
        });
    });
    lightTween = Own(tw.Scale(*wheelLight, {1, 1}, 2.0));

    // Step 3: the double button's picture swings, the light breathes.
    imgDoubleSpin->rotation = -25;
    doubleSpinTween = Own(tw.Rotate(*imgDoubleSpin, 25, 3.0));
    doubleSpinTween->SetEase(engine::Ease::InOutQuad)->SetLoops(-1, engine::LoopType::Yoyo);
    wheelLight->color = th.color.textOnDark;
    wheelLight->color.a = 0;
    ui::Color lit = th.color.textOnDark;
    lit.a = 1;
    lightColor_ = Own(tw.ColorTo(*wheelLight, lit, 2.0));
    lightColor_->SetEase(engine::Ease::InOutBounce)->SetLoops(-1, engine::LoopType::Yoyo);
}

// The idle turn, the swinging picture and the breathing light loop without end, so they have to be
// stopped here. Clearing `closingNow_` matters because ClosePanel does nothing while it is set.
void WheelAds::OnHide() {
    KillRunning();
    closingNow_ = false;
}

// The idle turn has no update callback of its own, so this copy is what carries the coins along
// with it.
void WheelAds::Update(double) {
    // The prize ring always takes the wheel's turn.
    rewardBar->rotation = wheelCircle->rotation;
}

// Both buttons go off before the request leaves, so a second tap cannot send another one. Only
// ChangeMultiplier enables the hub again.
void WheelAds::SendSpin() {
    btnDoubleReward->interactable = false;
    wheelMid->interactable = false;
    lobby_.link.SendLobby(protocol::Encode(protocol::lobby::WheelRewardsRequest{.operation = 1}));
}

void WheelAds::Spin(int reward) {
    // A turn of its own: the idle turn stops where it is.
    if (wheeltween) wheeltween->Kill();
    if (idle_) idle_->Kill();
    lastSegment_ = reward;
    const float target = SpinAngle(reward);
    wheeltween = Own(engine().tweens().Rotate(*wheelCircle, target, SpinSeconds(reward)));
    wheeltween->SetEase(engine::Ease::OutQuad)->OnUpdate([this] {
        rewardBar->rotation = wheelCircle->rotation;
    });
    // Without an advertisement multiplier the prize counts once, so 0 is shown as 1. The value is
    // fixed here, and a multiplier reported during the turn does not change this spin's text.
    const int multiplier = std::max(1, multiplier_);
    wheeltween->OnComplete([this, reward, multiplier] {
        rewardBar->rotation = wheelCircle->rotation;
        // Enabled only when the ring has stopped, so the prize is seen before it can be collected.
        btnGetReward->interactable = true;
        txtPrize->text = lobby_.language.GetText(
            "IDS_WHEELPRIZE", {std::to_string(kPrizes[static_cast<std::size_t>(reward)]),
                               std::to_string(multiplier)});
    });
    txtPrize->text.clear();
    SetDoubleButton(false);
    wheelMid->interactable = false;
    // The cool-down the main menu's reward button counts down.
    reward_cooldown::Start(engine());
    if (auto* menu = lobby_.navigator.Find<MainPanel>()) menu->RefreshReward();
}

// Switches everything off first, then enables by value: 0 leaves the double button and the hint, 1
// to 4 allow both doubling and spinning, 5 allows only the spin. A value outside 0 to 5 leaves all
// three buttons off and hides the hint.
void WheelAds::ChangeMultiplier(int multiplier) {
    btnGetReward->interactable = false;
    SetDoubleButton(false);
    wheelMid->interactable = false;
    // A needle still moving to the previous multiplier would otherwise pull against the new
    // position.
    if (needle_) needle_->Kill();
    needle_.reset();
    if (multiplier < 0 || multiplier > kMaxMultiplier) {
        txtHint->SetActive(false);
        return;
    }
    if (multiplier == 0) {
        // Zero is set at once, without a sweep back.
        wheelMultiplier->rotation = NeedleAngle(0);
    } else {
        needle_ = Own(engine().tweens().Rotate(*wheelMultiplier, NeedleAngle(multiplier), 1.0));
    }
    SetDoubleButton(multiplier < kMaxMultiplier);
    wheelMid->interactable = multiplier > 0;
    txtHint->SetActive(multiplier == 0);
}

// Changes no multiplier itself; a new one reaches the wheel only through TakeServerAnswers.
void WheelAds::DoubleReward() {
    if (ads_ == nullptr) {
        lobby_.navigator.NotReadyYet();
        return;
    }
    ads_->Show(engine().prefs().GetString("UserID"), "wheel");
}

void WheelAds::GetReward() {
    // Puts the controls back to waiting before the panel closes, so the next opening asks for an
    // advertisement first unless the server has reported a multiplier since.
    ChangeMultiplier(0);
    ClosePanel();
}

void WheelAds::ClosePanel() {
    // A second call during the fade would start the closing animations again.
    if (!ActiveInTree() || closingNow_) return;
    closingNow_ = true;
    auto& tw = engine().tweens();
    standFade_ = Own(tw.Alpha(*imgStand, 0, 0.5));
    wheelTurn_ = Own(tw.Scale(*wheelAll, {0, 0}, 0.5));
    lightTween = Own(tw.Scale(*wheelLight, {0, 0}, 0.5));
    barMove_ = Own(tw.Move(*bottomBar, {vBottom.x, -vBottom.y}, 0.5));
    arrowMove_ = Own(tw.Move(*wheelArrow, {vArrow.x * 2, vArrow.y * 2}, 0.5));
    // The backdrop fades for 0.75 seconds and everything else takes 0.5, so the panel is switched
    // off only after the other movements have ended.
    closing_ = Own(tw.Alpha(*backdrop_, 0, 0.75));
    closing_->OnComplete([this] { SetActive(false); });
}

// Acts on whatever `wheeltween` holds, a spin or the idle turn, and does nothing before the first
// one.
void WheelAds::Stop(bool complete) {
    if (!wheeltween) return;
    if (complete)
        wheeltween->Complete();
    else
        wheeltween->Kill();
}

void WheelAds::CloseIfStuck() {
    // The hub's switch serves as the test, since ChangeMultiplier leaves it off at 0.
    if (ActiveInTree() && !wheelMid->interactable) ClosePanel();
}
