/*
 * Shows an invitation into a room and, if accepted, asks the lobby to join by the room's code. A
 * callback run each frame notices a new invitation when the shared counter differs from the last
 * value seen, and ShowPanel stores its code and opens the dialog. Denying or the back key only
 * closes it; nothing is sent.
 */
#include "social/PopUpInviteGamePanel.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Room.h"
#include "services/LanguageManager.h"
#include "session/LobbyViews.h"
#include "session/ServerLink.h"
#include "social/FriendText.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

namespace Define = FTServerCore::Define;

PopUpInviteGamePanel::PopUpInviteGamePanel(const LobbyContext& lobby)
    : ui::Panel("popUpInviteGamePanel", lobby.engine), lobby_(lobby) {
    const auto& th = ui::theme();
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    auto& box = ui::MakePanel(*this, "box", th.popUp.box);
    box.cornerRadius = th.radius.popUp;
    ui::MakeLabel(box, "txtTitle", lobby.language, "IDS_INVITETITLE", th.font.popUpTitle,
                  {800, 100}, {0, 250});
    txtInvite = &ui::MakeText(box, "txtInvite", th.font.popUpMessage, {800, 220}, {0, 60});
    btnAcceptInvitation =
        &ui::MakeDialogButton(box, "btnAcceptInvitation", lobby.language, "IDS_JOINROOM", -1);
    btnAcceptInvitation->AddListener([this] { AcceptInvitation(); });
    btnClose = &ui::MakeDialogButton(box, "btnClose", lobby.language, "IDS_DENY", 1,
                                     th.buttonDialogDanger);
    btnClose->AddListener([this] { Close(); });
    lobby.engine.SetBackLayer(*this, [this] { Close(); });
    lobby.engine.AddUpdate(this, [this](double) {
        auto& v = lobby_.views.friendPopUps;
        if (v.invitations == invitationsSeen_) return;
        // Marked as seen before the invitation is checked, so an empty one is passed over once and
        // not looked at every frame.
        invitationsSeen_ = v.invitations;
        if (v.invitation) ShowPanel(v.invitation->nick, v.invitation->code);
    });
    SetActive(false);
}

void PopUpInviteGamePanel::ShowPanel(const std::string& nick, const std::string& roomCode) {
    // A newer invitation overwrites the code along with the text, so accepting joins the room last
    // shown.
    code = roomCode;
    txtInvite->text = friendtext::ShownNick(nick) + " " + lobby_.language.GetText("IDS_INVITED");
    SetActive(true);
}

// ROOM_CUSTOM, ROOM_JOIN: str16 room code.
void PopUpInviteGamePanel::AcceptInvitation() {
    // Close leaves the code in place, so it can still be read below. Closing first also means the
    // dialog goes away when there is no code to send.
    Close();
    if (code.empty()) {
        engine::Log("invitation: no room code to join");
        return;
    }
    lobby_.link.SendLobby(
        protocol::Encode(protocol::room::CustomRequest{.action = Define::ROOM_JOIN, .code = code}));
}

void PopUpInviteGamePanel::Close() {
    SetActive(false);
}
