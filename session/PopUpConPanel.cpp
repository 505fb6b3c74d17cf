#include "session/PopUpConPanel.h"

#include "services/LanguageLabel.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpConPanel::PopUpConPanel(engine::Engine& engine, services::LanguageManager& lang)
    : ui::Panel("popUpConPanel", engine) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dim);
    // The frame; the fields sit on the pop-up itself.
    ui::MakePanel(*this, "box", ui::theme().popUp.boxSmall);
    txtConnecting = &Add<services::LanguageLabel>("txtConnecting", lang, "IDS_CONNECTING",
                                                  ui::theme().font.popUpMessage);
    txtConnecting->size = {760, 200};
}
