#include "session/Navigator.h"

#include "engine/Engine.h"
#include "session/Sounds.h"
#include "ui/PopUpNoticePanel.h"

namespace {
constexpr float kSlide = 1080.0f;
constexpr double kSlideSeconds = 0.25;
constexpr double kFadeSeconds = 0.5;
}  // namespace

Navigator::Navigator(engine::Engine& engine, Sounds& sounds) : engine_(engine), sounds_(sounds) {}

Navigator::~Navigator() {
    engine_.RemoveHooks(this);
    engine_.tweens().KillOwner(this);
}

void Navigator::SetScene(ui::Node& maskInScene, ui::Node& directionalLight, ui::Node& background) {
    maskInScene_ = &maskInScene;
    directionalLight_ = &directionalLight;
    background_ = &background;
}

bool Navigator::BackKeyDown() const {
    return engine_.BackKeyDown();
}

void Navigator::StartBackKey() {
    engine_.RemoveHooks(this);
    engine_.AddUpdate(this, [this](double) { HandleBackKey(); });
}

void Navigator::SetBackKey(ui::Panel& screen, std::function<void()> back) {
    std::erase_if(backActions_, [](const BackAction& a) { return a.life.expired(); });
    // A screen given a new action keeps its place in the order.
    for (BackAction& a : backActions_) {
        if (a.screen == &screen) {
            a.back = std::move(back);
            return;
        }
    }
    backActions_.push_back({&screen, screen.Lifetime(), std::move(back)});
}

void Navigator::HandleBackKey() {
    if (!engine_.BackKeyDown()) return;
    // The pop-up or panel on top goes first, also over the main menu and the
    // match screen: the key leaves a screen only when nothing covers it.
    if (engine_.CloseTopBackLayer()) {
        engine_.TakeBackKey();
        return;
    }
    // The screens shown when the key went down, each asked again when its
    // turn comes: an earlier one's back may have opened the main menu or
    // closed it. A screen an earlier back opened waits for the next press.
    std::vector<BackAction> shown;
    for (const BackAction& a : backActions_)
        if (!a.life.expired() && a.screen->ActiveInTree()) shown.push_back(a);
    bool handled = false;
    for (const BackAction& a : shown) {
        if (IsShowing<MainPanel>()) break;
        if (a.life.expired() || !a.screen->ActiveInTree()) continue;
        a.back();
        handled = true;
    }
    // A handled press is spent; one no lobby screen wanted stays for the
    // match screen's reader.
    if (handled) engine_.TakeBackKey();
}

void Navigator::OpenPanel(ui::Panel* panel, bool back) {
    ui::Panel* const mainPanel = Panel<MainPanel>();
    ui::Panel* const gamePanel = Panel<GamePanel>();
    ui::Panel* const wheelPanel = Panel<WheelPanel>();
    const bool menu = panel != nullptr && panel == mainPanel;
    if (maskInScene_ != nullptr) maskInScene_->SetActive(menu);
    if (directionalLight_ != nullptr) directionalLight_->SetActive(menu);

    // A slide still running ends at once, its completion included.
    if (PanelTween) PanelTween->Complete();
    if (PanelTweenIn) PanelTweenIn->Complete();
    PanelTween.reset();
    PanelTweenIn.reset();

    if (panel == curPanel) return;
    for (const ScreenBound& b : screenBound_)
        if (!b.life.expired()) b.popUp->SetActive(false);

    if (panel != nullptr && panel == wheelPanel) sounds_.PlayOneShot(sounds_.audioWheelOpen);
    if (curPanel != nullptr && curPanel == wheelPanel && panel != nullptr && panel == gamePanel)
        sounds_.PlayOneShot(sounds_.audioWheelClose);

    auto& tweens = engine_.tweens();
    if (curPanel != nullptr) {
        ui::Panel* old = curPanel;
        old->position.x = 0;
        PanelTween = tweens.MoveX(*old, back ? kSlide : -kSlide, kSlideSeconds);
        PanelTween->SetOwner(this)->OnComplete([this, old, panel] {
            old->SetActive(false);
            curPanel = panel;
        });
    } else {
        curPanel = panel;
    }

    if (panel != nullptr) {
        panel->SetActive(true);
        panel->position.x = back ? -kSlide : kSlide;
        PanelTweenIn = tweens.MoveX(*panel, 0, kSlideSeconds);
        PanelTweenIn->SetOwner(this);
    }

    const bool match = panel != nullptr && panel == gamePanel;
    const ui::Color bg = match ? ui::Color{1, 1, 1, 0} : ui::Color{1, 1, 1, 1};
    if (background_ != nullptr) tweens.ColorTo(*background_, bg, kFadeSeconds)->SetOwner(this);
}

void Navigator::CloseOnScreenChange(ui::Panel& popUp) {
    screenBound_.push_back({&popUp, popUp.Lifetime()});
}

void Navigator::OpenOrNotReady(ui::Panel* panel, bool back) {
    if (panel == nullptr) {
        NotReadyYet();
        return;
    }
    OpenPanel(panel, back);
}

void Navigator::ShowOrNotReady(ui::Panel* popUp) {
    if (popUp == nullptr) {
        NotReadyYet();
        return;
    }
    popUp->SetActive(true);
}

void Navigator::NotReadyYet() {
    Notice("Not Ready Yet");
}

void Navigator::Notice(const std::string& text) {
    if (notice_ != nullptr) notice_->Notice(text);
}
