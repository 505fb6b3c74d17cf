/*
 * Builds a dimmed dialog with a title, a detail line that starts empty, and two answer buttons. A
 * free function makes the buttons from whatever pop-up and callbacks it is given, so other pop-ups
 * can have the same pair. The callbacks are read at the press, so they may be assigned after
 * construction.
 */
#include "session/PopUpConnectionLostPanel.h"

#include "services/LanguageLabel.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpConnectionLostPanel::PopUpConnectionLostPanel(engine::Engine& engine,
                                                   services::LanguageManager& lang)
    : ui::Panel("popUpConnectionLostPanel", engine) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dimStrong);
    // The frame; the fields sit on the pop-up itself.
    ui::MakePanel(*this, "box", ui::theme().popUp.box);

    txtTitle = &Add<services::LanguageLabel>("txtTitle", lang, "IDS_CONNECTIONLOST",
                                             ui::theme().font.popUpTitle);
    txtTitle->size = {820, 200};
    txtTitle->position = {0, 180};
    Error = &Add<ui::Text>("Error", "", ui::theme().font.detail);
    Error->size = {820, 100};
    Error->position = {0, 20};

    AddReconnectOrExit(*this, lang, btnReConnect, btnExitGame, reConnect, exitGame);
}

void AddReconnectOrExit(ui::Panel& popUp, services::LanguageManager& lang, ui::Button*& reconnect,
                        ui::Button*& exit, const std::function<void()>& reConnect,
                        const std::function<void()>& exitGame) {
    reconnect = &ui::MakeDialogButton(popUp, "btnReConnect", lang, "IDS_RECONNECT", -1);
    // Holds a reference to the caller's std::function, not a copy, so that object must live as
    // long as the button. An empty one is skipped, because calling it would throw.
    reconnect->AddListener([&reConnect] {
        if (reConnect) reConnect();
    });
    exit = &ui::MakeDialogButton(popUp, "btnExitGame", lang, "IDS_EXITGAME", 1,
                                 ui::theme().buttonDialogDanger);
    exit->AddListener([&exitGame] {
        if (exitGame) exitGame();
    });
}
