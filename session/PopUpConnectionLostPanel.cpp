#include "session/PopUpConnectionLostPanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/PopUpBackdrop.h"

PopUpConnectionLostPanel::PopUpConnectionLostPanel(GameManager& gm)
    : ui::Panel("popUpConnectionLostPanel", gm.engine()) {
    AddPopUpBackdrop(*this, 0.7f);
    auto& box = Add<ui::Image>("box");  // the frame; the fields sit on the pop-up itself
    box.size = {900, 700};
    box.color = ui::Color::FromBytes(40, 36, 48);

    txtTitle = &Add<services::LanguageLabel>("txtTitle", gm.language(), "IDS_CONNECTIONLOST", 52);
    txtTitle->size = {820, 200};
    txtTitle->position = {0, 180};
    Error = &Add<ui::Text>("Error", "", 32);
    Error->size = {820, 100};
    Error->position = {0, 20};

    btnReConnect = &Add<ui::Button>("btnReConnect");
    btnReConnect->size = {380, 120};
    btnReConnect->position = {-210, -240};
    btnReConnect->color = ui::Color::FromBytes(90, 70, 140);
    btnReConnect->Add<services::LanguageLabel>("label", gm.language(), "IDS_RECONNECT", 40).size = {
        360, 110};
    btnReConnect->AddListener([&gm] { gm.ReConnect(); });

    btnExitGame = &Add<ui::Button>("btnExitGame");
    btnExitGame->size = {380, 120};
    btnExitGame->position = {210, -240};
    btnExitGame->color = ui::Color::FromBytes(140, 60, 70);
    btnExitGame->Add<services::LanguageLabel>("label", gm.language(), "IDS_EXITGAME", 40).size = {
        360, 110};
    btnExitGame->AddListener([&gm] { gm.ExitGame(); });
}
