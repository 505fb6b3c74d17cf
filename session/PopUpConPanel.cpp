#include "session/PopUpConPanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/PopUpBackdrop.h"

PopUpConPanel::PopUpConPanel(GameManager& gm) : ui::Panel("popUpConPanel", gm.engine()) {
    AddPopUpBackdrop(*this, 0.6f);
    auto& box = Add<ui::Image>("box");  // the frame; the fields sit on the pop-up itself
    box.size = {800, 300};
    box.color = ui::Color::FromBytes(40, 36, 48);
    txtConnecting =
        &Add<services::LanguageLabel>("txtConnecting", gm.language(), "IDS_CONNECTING", 48);
    txtConnecting->size = {760, 200};
}
