#include "session/PopUpConPanel.h"

#include "services/LanguageLabel.h"
#include "session/PopUpConnectionLostPanel.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpConPanel::PopUpConPanel(engine::Engine& engine, services::LanguageManager& lang)
    : ui::Panel("popUpConPanel", engine) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dim);
    // The frame; the fields sit on the pop-up itself.
    ui::MakePanel(*this, "box", ui::theme().popUp.box);
    txtConnecting = &Add<services::LanguageLabel>("txtConnecting", lang, "IDS_CONNECTING",
                                                  ui::theme().font.popUpMessage);
    txtConnecting->size = {760, 200};
    txtConnecting->position = {0, 120};

    // The same two answers as the connection-lost pop-up, so waiting is
    // never the only choice.
    AddReconnectOrExit(*this, lang, btnReConnect, btnExitGame, reConnect, exitGame);
}
