#pragma once
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

// The information screen: two tabs, the roles (each with its card, camp and
// description) and the tours of a match. It always opens on the roles.
class InfoPanel : public ui::Panel {
  public:
    explicit InfoPanel(const LobbyContext& lobby);
    void OnShow() override;
    void RolesClick();
    void ToursClick();
    void BackClick();

    ui::Button* btnRoles = nullptr;
    ui::Button* btnTours = nullptr;
    ui::Node* TabRoles = nullptr;
    ui::Node* TabTours = nullptr;
    // The tab buttons' faces, chosen and not.
    ui::Color Active, Passive;

  private:
    void Fill();
    LobbyContext lobby_;
};
