#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

// A friend invites the player into a custom room; accepting asks the lobby
// for a seat in that room by its code, as joining by code does.
class PopUpInviteGamePanel : public ui::Panel {
  public:
    explicit PopUpInviteGamePanel(const LobbyContext& lobby);

    void ShowPanel(const std::string& nick, const std::string& roomCode);
    void AcceptInvitation();
    void Close();

    std::string code;  // the room of the invitation shown
    ui::Text* txtInvite = nullptr;
    ui::Button* btnAcceptInvitation = nullptr;
    ui::Button* btnClose = nullptr;

  private:
    LobbyContext lobby_;
    std::uint64_t invitationsSeen_ = 0;
};
