#include "session/PopUpContinuePanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/PopUpBackdrop.h"
#include "session/RoomPacketHandler.h"

PopUpContinuePanel::PopUpContinuePanel(GameManager& gm)
    : ui::Panel("popUpContinuePanel", gm.engine()) {
    AddPopUpBackdrop(*this, 0.6f);
    auto& box = Add<ui::Image>("box");
    box.size = {900, 700};
    box.color = ui::Color::FromBytes(40, 36, 48);
    auto& text =
        box.Add<services::LanguageLabel>("txtContinue", gm.language(), "IDS_CONTINUEGAME", 46);
    text.size = {820, 380};
    text.position = {0, 90};
    auto button = [&](const char* name, const char* key, float x) -> ui::Button& {
        auto& b = box.Add<ui::Button>(name);
        b.size = {380, 120};
        b.position = {x, -240};
        b.color = ui::Color::FromBytes(90, 70, 140);
        b.Add<services::LanguageLabel>("label", gm.language(), key, 40).size = {360, 110};
        return b;
    };
    btnAccept = &button("btnAccept", "IDS_YES", -210);
    btnAccept->AddListener([&gm] { gm.roomHandler->ContinueRoom(true); });
    btnDecline = &button("btnDecline", "IDS_NO", 210);
    btnDecline->AddListener([&gm] { gm.roomHandler->ContinueRoom(false); });
}
