#include "session/PopUpRateUs.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpRateUs::PopUpRateUs(GameManager& gm) : ui::Panel("popUpRateUs", gm.engine()), gm_(gm) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dim);
    auto& box = ui::MakePanel(*this, "box", ui::theme().popUp.box);
    auto& text = box.Add<services::LanguageLabel>("txtRateUs", gm.language(), "IDS_RATEUS",
                                                  ui::theme().font.popUpMessage);
    text.size = {820, 380};
    text.position = {0, 90};
    btnRate = &ui::MakeDialogButton(box, "btnRate", gm.language(), "IDS_RATE", -1);
    btnRate->AddListener([this] { RateClick(); });
    btnClose = &ui::MakeDialogButton(box, "btnClose", gm.language(), "IDS_LATER", 1);
    btnClose->AddListener([this] { CloseClick(); });
}

void PopUpRateUs::RateClick() {
    if (!storePageUrl.empty()) gm_.engine().platform().OpenURL(storePageUrl);
    SetActive(false);
}
