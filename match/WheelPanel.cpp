#include "match/WheelPanel.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "economy/tables/ContentTables.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "services/LanguageLabel.h"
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
    // The ring draws nothing itself (a transparent node would make its
    // segments transparent too): it has no size, only its turn.
    wheelCircle = &wheelAll->Add<ui::Image>("wheelCircle");
    wheelCircle->size = {0, 0};
    BuildSegments();
    // The hub: an eight-pointed star of two squares, which turns on its own.
    wheelMid = &wheelAll->Add<ui::Image>("wheelMid");
    wheelMid->size = {0, 0};
    for (int k = 0; k < 2; ++k) {
        auto& star = wheelMid->Add<ui::Image>("star" + std::to_string(k));
        star.size = {170, 170};
        star.rotation = 45.0f * static_cast<float>(k);
        star.color = ui::theme().color.buttonPrimary;
    }
    auto& hub = wheelMid->Add<ui::Image>("hub");
    hub.size = {70, 70};
    hub.rotation = 45;
    hub.color = ui::theme().color.textOnDark;
    // The pointer: a diamond over the ring's top edge whose lower point marks
    // the segment; its inner mark is what ticks as the segments pass.
    wheelArrow = &Add<ui::Image>("wheelArrow");
    wheelArrow->size = {0, 0};
    wheelArrow->position = {0, 700};
    auto& pointer = wheelArrow->Add<ui::Image>("pointer");
    pointer.size = {110, 110};
    pointer.rotation = 45;
    pointer.color = ui::theme().color.actionPrimary;
    wheelArrowIn = &wheelArrow->Add<ui::Image>("wheelArrowIn");
    wheelArrowIn->size = {24, 90};
    wheelArrowIn->position = {0, -40};
    wheelArrowIn->color = ui::theme().color.textOnDark;

    chalicesAll = &Add<ui::Node>("chalicesAll");
    chalicesAll->anchor = {0.5f, 0};
    chalicesAll->size = {1000, 300};
    chalicesAll->position = {0, 300};
    // What the buttons are for, and how many chalices there are to spend.
    auto& lang = host_.language();
    auto& wish = chalicesAll->Add<services::LanguageLabel>(
        "txtChaliceWish", lang, "IDS_CHALICEWISH", ui::theme().font.body);
    wish.size = {1000, 60};
    wish.position = {0, 200};
    auto& label = chalicesAll->Add<services::LanguageLabel>("txtChalices", lang, "IDS_CHALICES",
                                                            ui::theme().font.body);
    label.size = {300, 60};
    label.position = {-90, 120};
    label.halign = ui::HAlign::Right;
    chaliceCount = &chalicesAll->Add<ui::Text>("chaliceCount", "0", ui::theme().font.body);
    chaliceCount->size = {160, 60};
    chaliceCount->position = {150, 120};
    chaliceCount->halign = ui::HAlign::Left;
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

// Ten segments on the ring, each with its role's picture, and a spoke between
// every two. Segment i sits 36 * i degrees clockwise from the top, so that the
// ring turned to 36 * i degrees (counter-clockwise) brings it under the pointer.
void WheelPanel::BuildSegments() {
    constexpr float kRadius = 450, kPicture = 265, kPictureSize = 160, kName = 385;
    constexpr int kRoleOf[10] = {9, 3, 4, 8, 1, 7, 9, 5, 2, 6};
    const auto& t = ui::theme();
    // The rim as a ring of beads: a picture-free wheel is round, not square.
    constexpr int kBeads = 60;
    for (int b = 0; b < kBeads; ++b) {
        const float a = 2 * 3.14159265f * static_cast<float>(b) / kBeads;
        auto& bead = wheelCircle->Add<ui::Image>("bead" + std::to_string(b));
        bead.size = {22, 22};
        bead.position = {std::sin(a) * kRadius * 0.97f, std::cos(a) * kRadius * 0.97f};
        bead.rotation = 45;
        bead.color = b % 6 == 3 ? t.color.textOnDark : t.color.buttonPrimary;
    }
    for (int i = 0; i < 10; ++i) {
        const float deg = angle * static_cast<float>(i);
        const float rad = deg * 3.14159265f / 180.0f;
        auto& spoke = wheelCircle->Add<ui::Image>("spoke" + std::to_string(i));
        spoke.size = {6, kRadius * 0.95f};
        const float half = (deg + angle / 2) * 3.14159265f / 180.0f;
        spoke.position = {std::sin(half) * kRadius * 0.475f, std::cos(half) * kRadius * 0.475f};
        spoke.rotation = -(deg + angle / 2);
        spoke.color = t.color.textOnDark;
        auto& seg = wheelCircle->Add<ui::Image>("segment" + std::to_string(i));
        seg.size = {kPictureSize, kPictureSize};
        seg.position = {std::sin(rad) * kPicture, std::cos(rad) * kPicture};
        seg.rotation = -deg;
        seg.preserveAspect = true;
        const int role = kRoleOf[i];
        if (const economy::Emote* e =
                game_.tables().EmoteAt(economy::ContentTables::RolePicturePack, role - 1))
            seg.sprite = e->EmoteImg;
        else if (const economy::RoleCard* card = game_.tables().RoleCardAt(role))
            seg.sprite = card->RoleCardImage;
        // The role's name on the rim side, so a segment reads before its picture loads.
        if (const economy::RoleCard* card = game_.tables().RoleCardAt(role)) {
            auto& name = wheelCircle->Add<ui::Text>("segmentName" + std::to_string(i),
                                                    card->RoleName, t.font.chat);
            name.size = {240, 44};
            name.wrap = false;
            name.position = {std::sin(rad) * kName, std::cos(rad) * kName};
            name.rotation = -deg;
            name.color = t.color.textOnDark;
        }
    }
}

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
    // Until the role is known there is no picture to show: an empty picture
    // would be a blank square under the wheel.
    roleInfo->SetActive(false);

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
    roleInfo->SetActive(true);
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
