#include "session/LoadingScreenPanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/PopUpBackdrop.h"

LoadingScreenPanel::LoadingScreenPanel(GameManager& gm) : ui::Panel("LoadingScreen", gm.engine()) {
    AddPopUpBackdrop(*this, 0.85f);
    imgSpinner = &Add<ui::Image>("imgSpinner", "imgSpinner");
    imgSpinner->size = {160, 160};
    imgSpinner->position = {0, 80};
    txtLoading = &Add<services::LanguageLabel>("txtLoading", gm.language(), "IDS_LOADING", 44);
    txtLoading->size = {900, 120};
    txtLoading->position = {0, -80};
}

void LoadingScreenPanel::Show(bool withCaption) {
    txtLoading->SetActive(withCaption);
    SetActive(true);
}
