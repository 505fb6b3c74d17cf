#include "session/LoadingScreenPanel.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/Engine.h"
#include "services/LanguageLabel.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

namespace {
constexpr int kDots = 8;
constexpr float kRadius = 80;
constexpr double kTurnSeconds = 1.2;
}  // namespace

LoadingScreenPanel::LoadingScreenPanel(engine::Engine& engine, services::LanguageManager& lang)
    : ui::Panel("LoadingScreen", engine) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dimLoading);
    // A ring of dots, each fainter than the one before it, that turns while
    // the screen is up: it reads as "working" without a picture file.
    // The ring itself has no size, so it draws nothing but its dots (a
    // transparent ring would make them transparent too).
    imgSpinner = &Add<ui::Image>("imgSpinner");
    imgSpinner->size = {0, 0};
    imgSpinner->position = {0, 80};
    for (int i = 0; i < kDots; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kDots;
        auto& dot = imgSpinner->Add<ui::Image>("dot" + std::to_string(i));
        dot.size = {32, 32};
        dot.position = {kRadius * std::sin(a), kRadius * std::cos(a)};
        dot.rotation = 45;
        dot.color = ui::theme().color.textOnDark;
        dot.color.a = 1.0f - 0.8f * static_cast<float>(i) / kDots;
    }
    txtLoading =
        &Add<services::LanguageLabel>("txtLoading", lang, "IDS_LOADING", ui::theme().font.caption);
    txtLoading->size = {900, 120};
    txtLoading->position = {0, -80};
}

void LoadingScreenPanel::Show(bool withCaption) {
    txtLoading->SetActive(withCaption);
    SetActive(true);
}

void LoadingScreenPanel::OnShow() {
    if (spin_) spin_->Kill();
    imgSpinner->rotation = 0;
    // Clockwise: the faint tail follows the bright head.
    spin_ = Own(engine().tweens().Rotate(*imgSpinner, -360, kTurnSeconds));
    spin_->SetEase(engine::Ease::Linear)->SetLoops(-1);
}

void LoadingScreenPanel::OnHide() {
    if (spin_) spin_->Kill();
    spin_.reset();
}
