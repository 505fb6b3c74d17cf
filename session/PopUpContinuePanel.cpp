#include "session/PopUpContinuePanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/RoomPacketHandler.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpContinuePanel::PopUpContinuePanel(GameManager& gm)
    : ui::Panel("popUpContinuePanel", gm.engine()) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dim);
    auto& box = ui::MakePanel(*this, "box", ui::theme().popUp.box);
    auto& text = box.Add<services::LanguageLabel>("txtContinue", gm.language(), "IDS_CONTINUEGAME",
                                                  ui::theme().font.popUpMessageLong);
    text.size = {820, 380};
    text.position = {0, 90};
    btnAccept = &ui::MakeDialogButton(box, "btnAccept", gm.language(), "IDS_YES", -1);
    btnAccept->AddListener([&gm] { gm.roomHandler->ContinueRoom(true); });
    btnDecline = &ui::MakeDialogButton(box, "btnDecline", gm.language(), "IDS_NO", 1);
    btnDecline->AddListener([&gm] { gm.roomHandler->ContinueRoom(false); });
}
