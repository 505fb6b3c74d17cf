#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "net/FPacket.h"
#include "session/LobbyContext.h"

// Another player asks to be a friend: it comes up wherever the player is,
// most often at the table of a match, so its answer goes to the game server.
class PopUpFriendReqPanel : public ui::Panel {
  public:
    explicit PopUpFriendReqPanel(const LobbyContext& lobby);

    void ShowFriendReq(const FTServerCore::Guid& id, const std::string& name);
    void Accept();
    void Deny();

    FTServerCore::Guid id{};
    std::string nick;
    ui::Text* txtName = nullptr;
    ui::Button* btnAccept = nullptr;
    ui::Button* btnDeny = nullptr;

  private:
    LobbyContext lobby_;
    std::uint64_t requestsSeen_ = 0;
};
