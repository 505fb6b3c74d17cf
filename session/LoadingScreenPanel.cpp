#include "session/LoadingScreenPanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

LoadingScreenPanel::LoadingScreenPanel(GameManager& gm) : ui::Panel("LoadingScreen", gm.engine()) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dimLoading);
    imgSpinner = &Add<ui::Image>("imgSpinner", "imgSpinner");
    imgSpinner->size = {160, 160};
    imgSpinner->position = {0, 80};
    txtLoading = &Add<services::LanguageLabel>("txtLoading", gm.language(), "IDS_LOADING",
                                               ui::theme().font.caption);
    txtLoading->size = {900, 120};
    txtLoading->position = {0, -80};
}

void LoadingScreenPanel::Show(bool withCaption) {
    txtLoading->SetActive(withCaption);
    SetActive(true);
}
