/*
 * Shows an incoming friend request and sends the player's answer. A callback run each frame
 * compares the shared request counter with the last value seen and opens the dialog when it has
 * moved. Both buttons answer for the id stored by ShowFriendReq, on the game connection, and then
 * close the dialog.
 */
#include "social/PopUpFriendReqPanel.h"

#include "engine/Engine.h"
#include "services/LanguageManager.h"
#include "session/LobbyViews.h"
#include "social/FriendRequests.h"
#include "social/FriendText.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpFriendReqPanel::PopUpFriendReqPanel(const LobbyContext& lobby)
    : ui::Panel("popUpFriendReqPanel", lobby.engine), lobby_(lobby) {
    const auto& th = ui::theme();
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    auto& box = ui::MakePanel(*this, "box", th.popUp.box);
    box.cornerRadius = th.radius.popUp;
    ui::MakeLabel(box, "txtTitle", lobby.language, "IDS_FRIENDREQUESTTITLE", th.font.popUpTitle,
                  {800, 100}, {0, 250});
    txtName = &ui::MakeText(box, "txtName", th.font.playerName, {800, 90}, {0, 110});
    txtName->wrap = false;
    ui::MakeLabel(box, "txtMessage", lobby.language, "IDS_FRIENDREQUEST", th.font.popUpMessage,
                  {800, 110}, {0, 0});
    btnAccept = &ui::MakeDialogButton(box, "btnAccept", lobby.language, "IDS_ACCEPT", -1);
    btnAccept->AddListener([this] { Accept(); });
    btnDeny =
        &ui::MakeDialogButton(box, "btnDeny", lobby.language, "IDS_DENY", 1, th.buttonDialogDanger);
    btnDeny->AddListener([this] { Deny(); });
    // The back key leaves the question open on the server: it only closes.
    lobby.engine.SetBackLayer(*this, [this] { SetActive(false); });
    lobby.engine.AddUpdate(this, [this](double) {
        auto& v = lobby_.views.friendPopUps;
        // Comparing counters rather than senders lets a second request from the same player open
        // the dialog again. If the counter moves by two between frames, only the request held at
        // that moment is shown.
        if (v.requests == requestsSeen_) return;
        requestsSeen_ = v.requests;
        if (v.request) ShowFriendReq(v.request->id, v.request->nick);
    });
    SetActive(false);
}

// A request that arrives while the dialog is open replaces the id and the name together, so the
// buttons answer the one on screen.
void PopUpFriendReqPanel::ShowFriendReq(const FTServerCore::Guid& from, const std::string& name) {
    id = from;
    nick = name;
    txtName->text = friendtext::ShownNick(name);
    SetActive(true);
}

void PopUpFriendReqPanel::Accept() {
    friendrequests::Accept(lobby_.link, id, false);
    SetActive(false);
}

void PopUpFriendReqPanel::Deny() {
    friendrequests::Remove(lobby_.link, id, false);
    SetActive(false);
}
