#pragma once
#include <string>
#include <vector>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

// The how-to-play page: a menu of five pages (the purpose of the game, the
// teams, the tours, the buttons, the roles), each in the words the game
// itself uses. It has no behaviour of its own beyond moving between them.
class PopUpHowToPlay : public ui::Panel {
  public:
    explicit PopUpHowToPlay(const LobbyContext& lobby);
    void OnShow() override;
    // Shows one page (none: the menu).
    void ShowPage(ui::Node* page);

    ui::Text* title = nullptr;
    ui::Button* btnClose = nullptr;
    ui::Button* btnBack = nullptr;
    ui::Node* mainPage = nullptr;
    ui::Node* purposeOfGame = nullptr;
    ui::Node* teams = nullptr;
    ui::Node* tours = nullptr;
    ui::Node* buttons = nullptr;
    ui::Node* roles = nullptr;

  private:
    // A page: a list of text rows of `rowHeight`.
    ui::Node* Page(const char* name, const std::vector<std::string>& rows, float rowHeight);
    void Fill();
    LobbyContext lobby_;
};
