#include "session/LoadingScreenPanel.h"

#include "services/LanguageLabel.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

LoadingScreenPanel::LoadingScreenPanel(engine::Engine& engine, services::LanguageManager& lang)
    : ui::Panel("LoadingScreen", engine) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dimLoading);
    imgSpinner = &Add<ui::Image>("imgSpinner", "imgSpinner");
    imgSpinner->size = {160, 160};
    imgSpinner->position = {0, 80};
    txtLoading =
        &Add<services::LanguageLabel>("txtLoading", lang, "IDS_LOADING", ui::theme().font.caption);
    txtLoading->size = {900, 120};
    txtLoading->position = {0, -80};
}

void LoadingScreenPanel::Show(bool withCaption) {
    txtLoading->SetActive(withCaption);
    SetActive(true);
}
