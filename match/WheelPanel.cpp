#include "match/WheelPanel.h"

#include <cmath>
#include <cstdlib>
#include <random>

#include "economy/tables/ContentTables.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "ui/Theme.h"

namespace Define = FTServerCore::Define;

namespace {
// Segment of roles 1 to 9; the Philosopher's second segment is 6.
constexpr int kSegments[9] = {4, 8, 1, 2, 7, 9, 5, 3, 0};
constexpr float kTurn = -720;
ui::Vec2 Times(ui::Vec2 v, float k) {
    return {v.x * k, v.y * k};
}
}  // namespace

WheelPanel::WheelPanel(std::unique_ptr<match::MatchHost> host, GamePanel& game)
    : ui::Panel("wheelPanel", game.engine()),
      ownHost_(std::move(host)),
      host_(*ownHost_),
      game_(game) {
    stretch = true;
    wheelAll = &Add<ui::Node>("wheelAll");
    wheelAll->size = {900, 900};
    wheelAll->position = {0, 200};
    wheelCircle = &wheelAll->Add<ui::Image>("wheelCircle", "wheelCircle");
    wheelCircle->size = {900, 900};
    wheelMid = &wheelAll->Add<ui::Image>("wheelMid", "wheelMid");
    wheelMid->size = {200, 200};
    wheelArrow = &Add<ui::Image>("wheelArrow", "wheelArrow");
    wheelArrow->size = {120, 160};
    wheelArrow->position = {0, 700};
    wheelArrowIn = &wheelArrow->Add<ui::Image>("wheelArrowIn", "wheelArrowIn");
    wheelArrowIn->size = {60, 100};
    wheelArrowIn->position = {0, -40};

    chalicesAll = &Add<ui::Node>("chalicesAll");
    chalicesAll->anchor = {0.5f, 0};
    chalicesAll->size = {1000, 300};
    chalicesAll->position = {0, 300};
    chaliceCount = &chalicesAll->Add<ui::Text>("chaliceCount", "0", ui::theme().font.body);
    chaliceCount->size = {300, 60};
    chaliceCount->position = {0, 120};
    for (int role = 1; role <= 9; ++role) {
        auto& b = chalicesAll->Add<ui::Button>("btnChalice" + std::to_string(role));
        b.size = {100, 100};
        b.position = {-440.0f + 110.0f * static_cast<float>(role - 1), 0};
        if (const auto* card = game_.tables().RoleCardAt(role)) b.sprite = card->RoleCardImage;
        b.AddListener([this, role] { SelectChalice(role); });
    }

    roleInfo = &Add<ui::Node>("roleInfo");
    roleInfo->size = {600, 700};
    roleInfo->position = {0, 100};
    roleInfoImg = &roleInfo->Add<ui::Image>("roleInfoImg");
    roleInfoImg->size = {400, 400};
    roleInfoImg->preserveAspect = true;
    roleInfoText = &roleInfo->Add<ui::Text>("roleInfoText", "", ui::theme().font.wheelRole);
    roleInfoText->size = {600, 100};
    roleInfoText->position = {0, -280};

    vArrow = wheelArrow->position;
    vChalices = chalicesAll->position;
    vRoleInfo = roleInfo->position;
    // Screens taller than 16:9 lift the selector in proportion.
    const ui::Rect safe = engine().platform().SafeArea();
    if (safe.w > 0) {
        const float r = safe.h / safe.w - 1.7777778f;
        if (r > 0) vChalices.y *= r + 1;
    }
}

WheelPanel::~WheelPanel() = default;

int WheelPanel::SegmentOf(int role) {
    if (!Define::IsRole(role)) return -1;
    if (role == Define::ROLE_PHILOSOPHER) {
        std::uniform_int_distribution<int> coin(0, 1);
        return coin(engine().random()) == 0 ? 0 : 6;
    }
    return kSegments[role - 1];
}

void WheelPanel::OnShow() {
    auto& tw = engine().tweens();
    KillTweens();
    wheeltween.reset();
    value = -1;
    sentChalice = false;
    lastValue = -1;
    wheelCircle->rotation = wheelMid->rotation = wheelArrowIn->rotation = 0;
    wheelAll->scale = {0, 0};
    wheelArrow->SetActive(false);
    wheelArrow->position = Times(vArrow, 2);
    chalicesAll->position = Times(vChalices, -1.5f);
    roleInfo->position = Times(vRoleInfo, -1.5f);

    const int balance = Balance();
    chaliceCount->text = std::to_string(balance);
    if (balance >= 1) chaliceSlide_ = Own(tw.Move(*chalicesAll, vChalices, 1.0));

    Own(tw.Rotate(*wheelCircle, -360, 2.0))->SetEase(easeWheel);
    Own(tw.Rotate(*wheelMid, -720, 4.0))->SetEase(easeMid);
    Own(tw.Scale(*wheelAll, {1, 1}, 1.0))->OnComplete([this] {
        wheelArrow->SetActive(true);
        arrowtween = Own(engine().tweens().Move(*wheelArrow, vArrow, 1.0));
        arrowtween->SetEase(easeArrow)->OnComplete([this] { Spin(); });
    });
}

void WheelPanel::OnHide() {
    if (wheeltween) wheeltween->Kill();
    KillTweens();
}

void WheelPanel::Step() {
    const float a = std::fabs(std::fmod(wheelCircle->rotation, angle));
    if (a < 18) wheelArrowIn->rotation = (9 - std::fabs(a - 9)) * 4;
    const int t = static_cast<int>(wheelCircle->rotation / 40);
    if (t != lastValue) {
        lastValue = t;
        host_.PlayOneShot(audioWheelTick);
    }
}

void WheelPanel::Turn(std::function<void()> then) {
    wheelCircle->rotation = 0;
    wheeltween = Own(engine().tweens().Rotate(*wheelCircle, kTurn, 1.0));
    wheeltween->SetEase(engine::Ease::Linear)
        ->OnUpdate([this] { Step(); })
        ->OnComplete(std::move(then));
}

void WheelPanel::Spin() {
    value = -1;
    Turn([this] {
        value = SegmentOf(game_.model.selfRole);
        if (value == -1) {
            Spin();  // no role yet: keep turning
            return;
        }
        WithdrawChalices();
        Turn([this] { Final(); });
    });
}

void WheelPanel::Final() {
    const float target = angle * static_cast<float>(value) - 1440;
    const double seconds = std::fabs(angle * static_cast<float>(value) - 720) / 180.0;
    wheeltween = Own(engine().tweens().Rotate(*wheelCircle, target, seconds));
    wheeltween->SetEase(engine::Ease::OutQuad)->OnUpdate([this] { Step(); })->OnComplete([this] {
        ShowRoleCard();
    });
}

void WheelPanel::ShowRoleCard() {
    const int role = game_.model.selfRole;
    if (const economy::Emote* e =
            game_.tables().EmoteAt(economy::ContentTables::RolePicturePack, role - 1)) {
        roleInfoImg->sprite = e->EmoteImg;
        roleInfoText->text = e->EmoteName;
    }
    Own(engine().tweens().Move(*roleInfo, vRoleInfo, 0.5));
}

void WheelPanel::WithdrawChalices() {
    if (sentChalice) return;
    sentChalice = true;
    // A chalice spent while the selector still slides in: the slide-in would
    // otherwise outlast the withdrawal and leave the selector on screen.
    if (chaliceSlide_) chaliceSlide_->Kill();
    chaliceSlide_ = Own(engine().tweens().Move(*chalicesAll, Times(vChalices, -1.5f), 0.5));
}

void WheelPanel::SelectChalice(int bChalice) {
    if (sentChalice || Balance() <= 0) return;
    game_.SendChalice(bChalice);
    WithdrawChalices();
    host_.PlayOneShot(audioChalice);
}
