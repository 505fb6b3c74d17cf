/*
 * Watches the count of friend lists received; when it moves, the pop-up opens and a rebuild is
 * scheduled. Load hands the work to a routine, Build makes one row per friend, and Filter hides
 * those that the search text does not match. The rows live in the list's content node and the rows
 * vector only points at them, so the two are emptied together. loading_ holds the waiting rebuild,
 * or 0 when there is none.
 */
#include "social/PopUpFriendsPanel.h"

#include <algorithm>
#include <cctype>

#include "engine/Engine.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "session/Sounds.h"
#include "social/FriendRow.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

namespace {
constexpr ui::Vec2 kBox{960, 1560};

// Lower case of the ASCII letters; other bytes compare as they are.
std::string Lower(std::string s) {
    // The cast is needed because tolower is undefined for negative values, which bytes of a UTF-8
    // nick become where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

PopUpFriendsPanel::PopUpFriendsPanel(const LobbyContext& lobby)
    : ui::Panel("popUpFriendsPanel", lobby.engine), lobby_(lobby) {
    const auto& th = ui::theme();
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    box = &ui::MakePanel(*this, "box", kBox);
    box->cornerRadius = th.radius.popUp;

    ui::MakeLabel(*box, "txtTitle", lobby.language, "IDS_FRIENDS", th.font.popUpHeading, {600, 100},
                  {0, kBox.y / 2 - 90});
    btnClose = &ui::MakeTextButton(*box, "btnClose", "X", {kBox.x / 2 - 90, kBox.y / 2 - 90},
                                   {110, 110}, th.buttonSmall);
    btnClose->AddListener([this] { ClosePanel(); });

    inputSearch = &box->Add<ui::TextInput>("inputSearch");
    inputSearch->size = {kBox.x - 120, 100};
    inputSearch->position = {0, kBox.y / 2 - 220};
    inputSearch->placeholder = lobby.language.GetText("IDS_SEARCHFRIEND");
    inputSearch->characterLimit = 32;
    inputSearch->onValueChanged = [this](const std::string& text) { Search(text); };

    friendList = &box->Add<ui::ScrollList>("friendList");
    friendList->size = {FriendRow::kSize.x, 1040};
    friendList->position = {0, -40};
    friendList->cellSize = FriendRow::kSize;
    friendList->spacing = 12;
    friendList->color = th.color.panelList;
    friendList->cornerRadius = th.radius.panel;

    txtEmpty = &ui::MakeLabel(*box, "txtEmpty", lobby.language, "IDS_NOFRIENDS", th.font.caption,
                              {760, 200}, {0, -40});

    btnSocial = &ui::MakeButton(*box, "btnSocial", lobby.language, "IDS_SOCIALLINKS",
                                {0, -kBox.y / 2 + 110}, {620, 120});
    btnSocial->AddListener([this] { SocialClick(); });

    lobby.engine.SetBackLayer(*this, [this] { ClosePanel(); });
    // Every list that arrives opens the pop-up, shown or not.
    lobby.engine.AddUpdate(this, [this](double) {
        if (lobby_.views.friendsListsReceived == listsSeen_) return;
        listsSeen_ = lobby_.views.friendsListsReceived;
        SetActive(true);
        Load();
    });
    SetActive(false);
}

// A main menu that does not exist counts as not on show, so the rows then invite.
bool PopUpFriendsPanel::InviteMode() const {
    const ui::Panel* menu = lobby_.navigator.Panel<MainPanel>();
    return menu == nullptr || !menu->ActiveInTree();
}

void PopUpFriendsPanel::Load() {
    // Lists that arrive close together lead to one rebuild: the waiting one is dropped for the
    // newer.
    if (loading_ != 0) engine().routines().Cancel(loading_);
    loading_ = After(0, [this] {
        // Cleared as the routine starts, so that a later Load or ClosePanel does not cancel a
        // handle that has already run.
        loading_ = 0;
        Build();
    });
}

void PopUpFriendsPanel::Build() {
    friendList->content().DestroyChildren();
    rows.clear();
    // Read once per build, so all rows and the social button agree on the mode.
    const bool invite = InviteMode();
    for (const Friend& f : lobby_.account.Friends) {
        auto& row = friendList->content().Add<FriendRow>(std::to_string(rows.size()), lobby_);
        row.UpdateFriend(f.ID, f.Nick, f.Status, invite);
        rows.push_back(&row);
    }
    // Comes after the loop, when the new rows and their buttons are in place.
    lobby_.sounds.AttachClickSound(friendList->content());
    friendList->scroll = 0;
    btnSocial->SetActive(!invite);
    // The search text outlives a rebuild, so it has to be applied again to the new rows.
    Filter();
}

void PopUpFriendsPanel::Search(const std::string& text) {
    // Set without notifying, because onValueChanged calls Search and would lead straight back
    // here.
    inputSearch->SetTextWithoutNotify(text);
    Filter();
}

void PopUpFriendsPanel::Filter() {
    const std::string wanted = Lower(inputSearch->text());
    int shown = 0;
    for (FriendRow* row : rows) {
        // An empty search text is found at position 0 of any nick, so it shows every row. "AN"
        // matches "Daniel", as both sides are in lower case.
        const bool match = Lower(row->nick).find(wanted) != std::string::npos;
        row->SetActive(match);
        shown += match ? 1 : 0;
    }
    // No rows at all means no friends; rows that are all hidden mean that the search found nobody.
    txtEmpty->SetKey(rows.empty() ? "IDS_NOFRIENDS" : "IDS_NOFRIENDFOUND");
    txtEmpty->SetActive(shown == 0);
}

void PopUpFriendsPanel::ClosePanel() {
    // Without this, a rebuild still waiting would fill the list again after the pop-up has closed.
    if (loading_ != 0) engine().routines().Cancel(loading_);
    loading_ = 0;
    SetActive(false);
    friendList->content().DestroyChildren();
    rows.clear();
}

void PopUpFriendsPanel::SocialClick() {
    lobby_.navigator.ShowPopUp<PopUpSocial>();
}
