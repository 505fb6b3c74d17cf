/*
 * Shows two scrollable lists, roles and tours, of which one is visible at a time. Fill builds both
 * lists from the content tables and the current language, and the tab buttons then only switch
 * visibility and colours. Every opening rebuilds the lists and selects the roles tab.
 */
#include "tutorial/InfoPanel.h"

#include <vector>

#include "economy/tables/ContentTables.h"
#include "services/LanguageManager.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "tutorial/HowToPanel.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

namespace {
constexpr ui::Vec2 kTab{1000, 1400};
constexpr float kRoleRow = 330, kTourRow = 300;
}  // namespace

InfoPanel::InfoPanel(const LobbyContext& lobby)
    : ui::Panel("infoPanel", lobby.engine), lobby_(lobby) {
    const auto& t = ui::theme();
    Active = t.color.tabOn;
    Passive = t.color.tabOff;
    BuildTutorialHead(*this, lobby.language, "IDS_INFO", [this] { BackClick(); });
    btnRoles =
        &ui::MakeButton(*this, "btnRoles", lobby.language, "IDS_ROLES", {-250, 680}, {460, 120});
    btnRoles->AddListener([this] { RolesClick(); });
    btnTours =
        &ui::MakeButton(*this, "btnTours", lobby.language, "IDS_TOURS", {250, 680}, {460, 120});
    btnTours->AddListener([this] { ToursClick(); });
    // Filled already here so that TabRoles and TabTours point at real lists before a tab button
    // can use them.
    Fill();
    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
}

// Both tabs in the current language, made again whenever the screen opens.
void InfoPanel::Fill() {
    const auto& t = ui::theme();
    auto& lang = lobby_.language;
    auto list = [this, &t](const char* name, float row) -> ui::ScrollList& {
        // The previous list of that name is removed first, or each opening would add another one.
        // TabRoles and TabTours are stale from here until they are assigned again below.
        if (ui::Node* old = Find(name)) RemoveChild(old);
        auto& l = Add<ui::ScrollList>(name);
        l.size = kTab;
        l.position = {0, -110};
        l.cellSize = {kTab.x, row};
        l.color = t.color.panelList;
        return l;
    };
    auto& roles = list("TabRoles", kRoleRow);
    for (int role = 1; role <= 9; ++role) {
        const economy::RoleCard* card = lobby_.tables.RoleCardAt(role);
        // A role without a card gets no cell, so the list closes up instead of showing a gap.
        if (card == nullptr) continue;
        auto& cell = roles.content().Add<ui::Node>(std::to_string(role));
        auto& pic = cell.Add<ui::Image>("imgRole", card->RoleCardImage);
        pic.size = {210, 280};
        pic.position = {-370, 0};
        pic.preserveAspect = true;
        const bool bad = card->RoleTeam == economy::RoleTeam::BAD;
        auto& txt = cell.Add<ui::Text>("text",
                                       "<size=" + std::to_string(static_cast<int>(t.font.caption)) +
                                           ">" + card->RoleName + "</size>  (" +
                                           lang.GetText(bad ? "IDS_CAMPCHAOS" : "IDS_CAMPCOSMOS") +
                                           ")<br>" + lang.GetText(card->RoleInfoKey()),
                                       t.font.detail);
        txt.size = {700, kRoleRow - 20};
        txt.position = {120, 0};
        txt.halign = ui::HAlign::Left;
        txt.valign = ui::VAlign::Top;
        txt.color = t.color.textOnDark;
    }
    TabRoles = &roles;
    auto& tours = list("TabTours", kTourRow);
    const std::vector<std::vector<const char*>> keys = {
        {"TUTORIAL_TOURS_00"},
        {"IDS_WHOISLEADER", "TUTORIAL_TOURS_01"},
        {"IDS_DARK", "TUTORIAL_TOURS_02"},
        {"IDS_BRIGHT", "IDS_DISCUSS", "IDS_VOTEFORSUSPECT"},
        {"IDS_WHOWILLDIE1", "IDS_WHOWILLDIE2"},
    };
    int n = 0;
    for (const auto& group : keys) {
        auto& cell = tours.content().Add<ui::Node>(std::to_string(n));
        // The first group is an unnumbered introduction and the rest carry their index. Group 3
        // becomes "3.", then its three texts, each after a break; group 0 starts empty, so its
        // text gets no leading break.
        std::string text = n == 0 ? "" : std::to_string(n) + ".";
        for (const char* k : group) text += (text.empty() ? "" : "<br>") + lang.GetText(k);
        auto& txt = cell.Add<ui::Text>("text", text, t.font.detail);
        txt.size = {kTab.x - 40, kTourRow - 20};
        txt.halign = ui::HAlign::Left;
        txt.valign = ui::VAlign::Top;
        txt.color = t.color.textOnDark;
        ++n;
    }
    TabTours = &tours;
}

void InfoPanel::OnShow() {
    // The lists must be rebuilt before a tab is chosen: RolesClick sets the visibility of the
    // nodes TabRoles and TabTours point at, and new lists know nothing of the earlier choice.
    Fill();
    RolesClick();
}

void InfoPanel::RolesClick() {
    btnRoles->color = Active;
    btnTours->color = Passive;
    TabRoles->SetActive(true);
    TabTours->SetActive(false);
}

void InfoPanel::ToursClick() {
    btnRoles->color = Passive;
    btnTours->color = Active;
    TabRoles->SetActive(false);
    TabTours->SetActive(true);
}

void InfoPanel::BackClick() {
    lobby_.navigator.Back<MainPanel>();
}
