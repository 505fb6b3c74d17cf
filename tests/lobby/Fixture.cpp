/*
 * Reads the notice text straight from its label, shown or not.
 */
#include "LobbyFixture.h"
#include "ui/PopUpNoticePanel.h"

namespace lobbytest {

std::string Client::Notice() const {
    return gm->popUpNoticePanel->NoticeText->text;
}

}  // namespace lobbytest
