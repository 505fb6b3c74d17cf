/*
 * Builds a dialog with a message and two buttons, and hides it on either answer. The rate button
 * opens the store page on the way; the later button and the back key share CloseClick, so neither
 * opens anything.
 */
#include "session/PopUpRateUs.h"

#include "services/LanguageLabel.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpRateUs::PopUpRateUs(engine::Engine& engine, services::LanguageManager& lang)
    : ui::Panel("popUpRateUs", engine) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dim);
    auto& box = ui::MakePanel(*this, "box", ui::theme().popUp.box);
    auto& text = box.Add<services::LanguageLabel>("txtRateUs", lang, "IDS_RATEUS",
                                                  ui::theme().font.popUpMessage);
    text.size = {820, 380};
    text.position = {0, 90};
    btnRate = &ui::MakeDialogButton(box, "btnRate", lang, "IDS_RATE", -1);
    btnRate->AddListener([this] { RateClick(); });
    btnClose = &ui::MakeDialogButton(box, "btnClose", lang, "IDS_LATER", 1);
    btnClose->AddListener([this] { CloseClick(); });
    engine.SetBackLayer(*this, [this] { CloseClick(); });
}

void PopUpRateUs::RateClick() {
    if (!storePageUrl.empty()) engine().platform().OpenURL(storePageUrl);
    // Closes even when there was no page to open, so the button is never a dead end.
    SetActive(false);
}
