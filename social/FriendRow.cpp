/*
 * Builds all the widgets of a row once; UpdateFriend then picks which of them show, from the
 * friend's status and the invite mode. Clicks send their request with the id stored by the last
 * update and leave the row as it is, apart from the note that an invitation was sent. What a tap
 * on the nick does is decided at the tap, from the navigator's current panel.
 */
#include "social/FriendRow.h"

#include <algorithm>

#include "services/LanguageLabel.h"
#include "session/Account.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "social/FriendRequests.h"
#include "social/FriendText.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

FriendRow::FriendRow(std::string name, const LobbyContext& lobby)
    : ui::Image(std::move(name)), lobby_(lobby) {
    const auto& th = ui::theme();
    size = kSize;
    color = th.color.rowBackground;
    cornerRadius = th.radius.plate;

    // The nick's whole area takes the tap; it lies under the texts, unseen.
    btnOpenProfile = &ui::MakeButton(*this, "btnOpenProfile", {-210, 0}, {440, kSize.y});
    btnOpenProfile->color = th.color.invisible;
    btnOpenProfile->AddListener([this] { OpenProfile(); });

    imgStatus = &Add<ui::Image>("imgStatus");
    imgStatus->size = {40, 40};
    imgStatus->position = {-395, 0};
    imgStatus->cornerRadius = 20;

    txtNick = &ui::MakeText(*this, "txtNick", th.font.row, {400, 70}, {-160, 28});
    txtNick->halign = ui::HAlign::Left;
    txtNick->wrap = false;
    txtStatus = &ui::MakeLabel(*this, "txtStatus", lobby.language, "IDS_FRIENDREQUEST",
                               th.font.small, {400, 56}, {-160, -34});
    txtStatus->halign = ui::HAlign::Left;
    txtStatus->wrap = false;

    // A bare parent for the two answer buttons, so that one SetActive shows or hides both.
    RequestBar = &Add<ui::Node>("RequestBar");
    btnAccept = &ui::MakeButton(*RequestBar, "btnAccept", lobby.language, "IDS_ACCEPT", {150, 0},
                                {180, 96}, th.buttonPanel);
    btnAccept->AddListener([this] { AcceptClick(); });
    btnDeny = &ui::MakeButton(*RequestBar, "btnDeny", lobby.language, "IDS_DENY", {340, 0},
                              {180, 96}, th.buttonPanel);
    btnDeny->color = th.color.buttonDanger;
    btnDeny->AddListener([this] { RemoveClick(); });

    // Sits on the same spot as btnRemove below, so UpdateFriend must never show both at once.
    btnInvite = &ui::MakeButton(*this, "btnInvite", lobby.language, "IDS_INVITE", {310, 0},
                                {220, 96}, th.buttonPanel);
    btnInvite->AddListener([this] { InviteClick(); });
    btnRemove = &ui::MakeButton(*this, "btnRemove", lobby.language, "IDS_REMOVE", {310, 0},
                                {220, 96}, th.buttonPanel);
    btnRemove->AddListener([this] { RemoveClick(); });
    // Gives a new row a defined state before its first real update: no request bar, Remove shown
    // and Invite hidden.
    UpdateFriend({}, "", 0, false);
}

// The null test matters: without it, a missing panel and an empty curPanel would compare equal and
// count as a match.
bool FriendRow::OnMatchScreen() const {
    const ui::Panel* game = lobby_.navigator.Panel<GamePanel>();
    return game != nullptr && lobby_.navigator.curPanel == game;
}

bool FriendRow::OnMainMenu() const {
    const ui::Panel* menu = lobby_.navigator.Panel<MainPanel>();
    return menu != nullptr && lobby_.navigator.curPanel == menu;
}

void FriendRow::UpdateFriend(const FTServerCore::Guid& friendId, const std::string& friendNick,
                             std::uint8_t friendStatus, bool inviteMode) {
    const auto& c = ui::theme().color;
    id = friendId;
    nick = friendNick;
    status = friendStatus;
    invite = inviteMode;
    // Only the label gets the escaped and shortened form; the member keeps the nick as received,
    // which the pop-up's search reads.
    txtNick->text = friendtext::ShownNick(nick);
    // Status 3 is a request waiting for an answer: its bar replaces the status light and both
    // buttons on the right. With status 1, say, the light shows, with Invite in invite mode and
    // Remove outside it.
    const bool request = status == 3;
    RequestBar->SetActive(request);
    imgStatus->SetActive(!request);
    switch (status) {
        case 3:
            break;  // the status line stays as it was
        case 1:
            imgStatus->color = c.barLevel;
            txtStatus->SetKey("IDS_ONLINE");
            break;
        case 2:
            imgStatus->color = c.textWarning;
            txtStatus->SetKey("IDS_INGAME");
            break;
        default:  // 0, and anything the list should not hold, reads offline
            imgStatus->color = c.barTrack;
            txtStatus->SetKey(OnMatchScreen() ? "IDS_INVITE" : "IDS_OFFLINE");
            break;
    }
    // A request is answered on its bar; a friend is invited in a room and
    // can be removed from the menu.
    btnInvite->SetActive(!request && invite);
    btnRemove->SetActive(!request && !invite);
}

// On any screen other than the two tested here a tap does nothing.
void FriendRow::OpenProfile() {
    if (OnMainMenu()) {
        auto& friends = lobby_.account.Friends;
        // Looked up by ID at the tap, because the account's list may have changed since the row
        // was built. If the friend is gone, the selection is cleared rather than left on an
        // earlier friend; either way it is settled before the request goes out.
        auto it = std::find_if(friends.begin(), friends.end(),
                               [this](const Friend& f) { return f.ID == id; });
        auto& selected = lobby_.views.friendPopUps.selected;
        if (it != friends.end())
            selected = *it;
        else
            selected.reset();
        friendrequests::Profile(lobby_.link, id);
    } else if (OnMatchScreen()) {
        SendInvite();
    }
}

void FriendRow::InviteClick() {
    if (OnMatchScreen()) SendInvite();
}

// The note appears at once, without waiting for an answer, and stays until something sets the
// status line again.
void FriendRow::SendInvite() {
    friendrequests::Invite(lobby_.link, id);
    txtStatus->SetKey("IDS_INVITESENT");
}

// Serves both Deny and Remove. The last argument picks the lobby connection; the row stays in
// place until the list is rebuilt.
void FriendRow::RemoveClick() {
    friendrequests::Remove(lobby_.link, id, true);
}

void FriendRow::AcceptClick() {
    friendrequests::Accept(lobby_.link, id, true);
}
