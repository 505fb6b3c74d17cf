#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Routines.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

class FriendRow;
class PopUpSocial;
namespace services {
class LanguageLabel;
}

// The friends list. It opens whenever a friend list arrives (asked for from
// the main menu, or from a room's invite button) and shows the account's
// Friends in the order the server sent them; in a room the rows invite.
class PopUpFriendsPanel : public ui::Panel {
  public:
    explicit PopUpFriendsPanel(const LobbyContext& lobby);

    // Rebuilds the rows from the account's Friends on a later frame.
    void Load();
    // Shows only the rows whose nick holds `text`, in any case.
    void Search(const std::string& text);
    void ClosePanel();
    // The social links pop-up (from the main menu only).
    void SocialClick();

    // Whether the rows invite into the room: the main menu is not on show.
    bool InviteMode() const;

    ui::Image* box = nullptr;
    ui::TextInput* inputSearch = nullptr;
    ui::ScrollList* friendList = nullptr;
    services::LanguageLabel* txtEmpty = nullptr;
    ui::Button* btnSocial = nullptr;
    ui::Button* btnClose = nullptr;
    std::vector<FriendRow*> rows;

  private:
    void Build();
    void Filter();

    LobbyContext lobby_;
    std::uint64_t listsSeen_ = 0;
    engine::Routines::Handle loading_ = 0;
};
