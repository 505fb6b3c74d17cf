#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Widgets.h"
#include "net/FPacket.h"
#include "session/LobbyContext.h"

namespace services {
class LanguageLabel;
}

// One friend in the friends pop-up: the status light, the nick, the status
// line and, for a friend request, the bar to accept or deny it. On the main
// menu a tap on the nick opens the friend's profile; in a room (invite mode)
// it invites the friend into the room.
class FriendRow : public ui::Image {
  public:
    FriendRow(std::string name, const LobbyContext& lobby);

    static constexpr ui::Vec2 kSize{880, 150};

    void UpdateFriend(const FTServerCore::Guid& id, const std::string& nick, std::uint8_t status,
                      bool invite);
    // Main menu: the profile of this friend; match screen: the invitation.
    void OpenProfile();
    void InviteClick();
    // Refuses the request or removes the friend; accepts the request.
    void RemoveClick();
    void AcceptClick();

    FTServerCore::Guid id{};
    std::string nick;
    std::uint8_t status = 0;
    bool invite = false;

    ui::Button* btnOpenProfile = nullptr;
    ui::Image* imgStatus = nullptr;
    ui::Text* txtNick = nullptr;
    services::LanguageLabel* txtStatus = nullptr;
    ui::Node* RequestBar = nullptr;
    ui::Button* btnAccept = nullptr;
    ui::Button* btnDeny = nullptr;
    ui::Button* btnInvite = nullptr;
    ui::Button* btnRemove = nullptr;

  private:
    bool OnMatchScreen() const;
    bool OnMainMenu() const;
    void SendInvite();

    LobbyContext lobby_;
};
