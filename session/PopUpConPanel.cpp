#include "session/PopUpConPanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpConPanel::PopUpConPanel(GameManager& gm) : ui::Panel("popUpConPanel", gm.engine()) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dim);
    // The frame; the fields sit on the pop-up itself.
    ui::MakePanel(*this, "box", ui::theme().popUp.boxSmall);
    txtConnecting = &Add<services::LanguageLabel>("txtConnecting", gm.language(), "IDS_CONNECTING",
                                                  ui::theme().font.popUpMessage);
    txtConnecting->size = {760, 200};
}
