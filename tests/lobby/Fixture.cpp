#include "LobbyFixture.h"
#include "session/PopUpNoticePanel.h"

namespace lobbytest {

std::string Client::Notice() const {
    return gm->popUpNoticePanel->NoticeText->text;
}

}  // namespace lobbytest
