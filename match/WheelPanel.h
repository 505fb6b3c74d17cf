#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace match {
class MatchHost;
}
class GamePanel;

// The role wheel shown while the game server deals the roles: a ring of ten
// role segments (36 degrees each) spins until the player's own role is known,
// then stops on a segment of that role and shows the role. While it spins, a
// player with chalices may spend one, once, to wish for a role.
//
// The chalice buttons carry the role wished for: btnChalice1 .. btnChalice9
// send 1 (Ghost) .. 9 (Philosopher), the values the game server accepts in
// GAME_CHALICE.
class WheelPanel : public ui::Panel {
  public:
    WheelPanel(std::unique_ptr<match::MatchHost> host, GamePanel& game);
    ~WheelPanel() override;
    void OnShow() override;
    void OnHide() override;

    void SelectChalice(int bChalice);
    // The segment the ring stops on for a role (the Philosopher has two, one
    // chosen at random); -1 for no role.
    int SegmentOf(int role);

    ui::Image* wheelCircle = nullptr;
    ui::Node* wheelAll = nullptr;
    ui::Image* wheelArrow = nullptr;
    ui::Image* wheelArrowIn = nullptr;
    ui::Image* wheelMid = nullptr;
    ui::Node* chalicesAll = nullptr;
    ui::Text* chaliceCount = nullptr;
    ui::Node* roleInfo = nullptr;
    ui::Image* roleInfoImg = nullptr;
    ui::Text* roleInfoText = nullptr;
    std::string audioWheelTick = "audioWheelTick";
    std::string audioChalice = "audioChalice";
    engine::TweenPtr wheeltween;
    engine::TweenPtr arrowtween;
    int value = -1;
    int selfClass = -1;
    bool play = false;
    float angle = 36;
    int lastValue = -1;
    bool sentChalice = false;
    ui::Vec2 vArrow, vChalices, vRoleInfo;
    engine::Ease easeArrow = engine::Ease::OutBounce;
    engine::Ease easeWheel = engine::Ease::OutQuad;
    engine::Ease easeMid = engine::Ease::InOutBounce;

    // The player's chalice balance (the profile keeps it).
    std::function<int()> chaliceBalance;

  private:
    void BuildSegments();
    void Spin();
    void Turn(std::function<void()> then);
    void Final();
    void Step();
    void ShowRoleCard();
    void WithdrawChalices();
    int Balance() const { return chaliceBalance ? chaliceBalance() : 0; }

    engine::TweenPtr chaliceSlide_;  // the selector's slide in or out
    std::unique_ptr<match::MatchHost> ownHost_;
    match::MatchHost& host_;
    GamePanel& game_;
};
