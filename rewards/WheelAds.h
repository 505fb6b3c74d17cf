#pragma once
#include <array>
#include <cstdint>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

namespace economy {
class AdsBuilder;
}

// The reward wheel: ten segments the player spins for coins. The lobby
// server decides everything: which segment is won, what it pays and the
// multiplier, which only grows with rewarded advertisements watched from the
// wheel (placement "wheel"). The client sends one spin request, turns the ring
// to the segment the server names and shows the multiplier it reports; it
// credits nothing. A spin starts the cool-down the main menu's reward button
// shares.
//
// The lobby handler leaves the server's answers in the lobby views; the
// wheel takes them every frame, shown or not. A multiplier always sets the
// buttons (the next opening shows them so); a spin result that comes while the
// wheel is closed turns nothing, since the coins it paid arrive on their own.
class WheelAds : public ui::Panel {
  public:
    static constexpr int kSegments = 10;
    static constexpr float kSegmentDegrees = 36;
    static constexpr int kMaxMultiplier = 5;
    // What each segment shows; the server pays its own table.
    static constexpr std::array<int, kSegments> kPrizes = {50,  100, 150, 200, 250,
                                                           300, 400, 500, 750, 1000};

    WheelAds(const LobbyContext& lobby, economy::AdsBuilder* ads);
    void OnShow() override;
    void OnHide() override;
    void Update(double dt) override;

    // ---- operations bound to the controls and called for the server's answers
    // Tapping the wheel's hub: disables the double and spin buttons, asks for a spin.
    void SendSpin();
    // Turns the ring to segment `reward`; the collect button works once it stops.
    void Spin(int reward);
    // Moves the needle to `multiplier` and sets the three buttons by it.
    void ChangeMultiplier(int multiplier);
    // A rewarded advertisement with the account id and the placement "wheel".
    void DoubleReward();
    // The collect button: ChangeMultiplier(0), then the panel closes.
    void GetReward();
    void ClosePanel();
    void Stop(bool complete);
    // After the advertisement-failure notice: close the wheel when it is
    // shown and cannot be spun (it waits for a multiplier that will not come).
    void CloseIfStuck();

    // The ring's angle that brings segment `reward` under the pointer after
    // two full turns, and how long the turn takes.
    static float SpinAngle(int reward);
    static double SpinSeconds(int reward);
    // The needle's angle for a multiplier of 0 to 5.
    static float NeedleAngle(int multiplier);

    ui::Image* wheelCircle = nullptr;  // the segment ring
    ui::Image* wheelAll = nullptr;     // the whole wheel
    ui::Image* wheelArrow = nullptr;   // the pointer
    ui::Button* wheelMid = nullptr;    // the hub: the spin button
    ui::Text* spinText = nullptr;
    ui::Image* wheelLight = nullptr;
    ui::Vec2 vArrow{}, vBottom{};  // rest positions of the pointer and the bottom bar
    engine::TweenPtr wheeltween;   // the running wheel animation
    engine::Ease easeArrow = engine::Ease::OutBounce;
    float ShakeStr = 1;
    int ShakeVib = 10;
    float ShakeRand = 90;
    bool ShakeFade = true;
    ui::Image* bottomBar = nullptr;
    ui::Image* rewardBar = nullptr;  // the prize ring over the wheel: takes the wheel's turn
    ui::Button* btnGetReward = nullptr;
    ui::Button* btnDoubleReward = nullptr;
    ui::Image* imgStand = nullptr;
    engine::TweenPtr doubleSpinTween;
    engine::TweenPtr lightTween;
    ui::Image* wheelMultiplier = nullptr;  // the multiplier needle
    ui::Image* imgDoubleSpin = nullptr;
    ui::Text* txtPrize = nullptr;  // what the last spin won, as the server's multiplier counts it
    ui::Text* txtHint = nullptr;   // why the wheel cannot be spun yet
    ui::Button* btnClose = nullptr;

  private:
    // The server's answers left in the lobby views since the last look.
    void TakeServerAnswers();
    void KillRunning();
    void SetDoubleButton(bool shown);

    LobbyContext lobby_;
    economy::AdsBuilder* ads_;
    ui::Image* backdrop_ = nullptr;
    engine::TweenPtr opening_, closing_, needle_, idle_, wheelTurn_, hubTurn_, arrowMove_, barMove_,
        standFade_, textShake_, lightColor_;
    std::uint64_t seenSpins_ = 0;
    std::uint64_t seenMultipliers_ = 0;
    int multiplier_ = 0;  // the last one the server reported
    int lastSegment_ = -1;
    bool closingNow_ = false;
};
