#include "session/PopUpContinuePanel.h"

#include "services/LanguageLabel.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpContinuePanel::PopUpContinuePanel(engine::Engine& engine, services::LanguageManager& lang)
    : ui::Panel("popUpContinuePanel", engine) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dim);
    auto& box = ui::MakePanel(*this, "box", ui::theme().popUp.box);
    auto& text = box.Add<services::LanguageLabel>("txtContinue", lang, "IDS_CONTINUEGAME",
                                                  ui::theme().font.popUpMessageLong);
    text.size = {820, 380};
    text.position = {0, 90};
    btnAccept = &ui::MakeDialogButton(box, "btnAccept", lang, "IDS_YES", -1);
    btnAccept->AddListener([this] {
        if (continueRoom) continueRoom(true);
    });
    btnDecline = &ui::MakeDialogButton(box, "btnDecline", lang, "IDS_NO", 1);
    btnDecline->AddListener([this] {
        if (continueRoom) continueRoom(false);
    });
    // Not an answer: "No" gives the running match up for good, so the key
    // only puts the question away (the next sign-in asks again).
    engine.SetBackLayer(*this, [this] { SetActive(false); });
}
