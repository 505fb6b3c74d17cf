/*
 * Builds a how-to-play panel with a main menu of five buttons and one scrolling text page behind
 * each. The constructor lays out the fixed parts once, while Fill makes the five pages, first
 * there and again on every OnShow. ShowPage is the single switch between them: given a page it
 * shows that one with the back button, given null it returns to the menu. Fill leaves every page
 * hidden, so a ShowPage call has to follow it before anything can be read.
 */
#include "tutorial/PopUpHowToPlay.h"

#include <array>
#include <utility>

#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
#include "services/LanguageManager.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

namespace {
constexpr ui::Vec2 kFrame{960, 1560};
constexpr ui::Vec2 kList{880, 1180};
// A page of one text fills the list; the tours and roles take a row each.
constexpr float kTourRow = 200, kRoleRow = 290;

// The name ties three places together: the menu button looks the page up by it, Fill creates the
// page under it, and ShowPage matches it to pick the title. A name changed only here makes the
// lookup find nothing, and the button would just show the menu again.
struct PageKey {
    const char* name;
    const char* titleKey;
};
constexpr std::array<PageKey, 5> kPages{{{"purposeOfGame", "IDS_HOWTO_PURPOSETITLE"},
                                         {"teams", "IDS_HOWTO_TEAMSTITLE"},
                                         {"tours", "IDS_TOURS"},
                                         {"buttons", "IDS_HOWTO_BUTTONSTITLE"},
                                         {"roles", "IDS_ROLES"}}};
}  // namespace

PopUpHowToPlay::PopUpHowToPlay(const LobbyContext& lobby)
    : ui::Panel("popUpHowToPlay", lobby.engine), lobby_(lobby) {
    const auto& t = ui::theme();
    auto& lang = lobby.language;
    stretch = true;
    ui::AddPopUpBackdrop(*this, t.popUp.dim);
    ui::MakePanel(*this, "frame", kFrame);
    title = &ui::MakeText(*this, "title", t.font.popUpHeading, {700, 100}, {0, 680});
    title->color = t.color.textOnDark;
    btnBack = &Add<ui::Button>("btnBack", "btnBack");
    btnBack->size = {110, 110};
    btnBack->position = {-400, 680};
    btnBack->AddListener([this] { ShowPage(nullptr); });
    btnClose = &Add<ui::Button>("btnClose", "btnClose");
    btnClose->size = {110, 110};
    btnClose->position = {400, 680};
    btnClose->AddListener([this] { SetActive(false); });

    mainPage = &Add<ui::Node>("mainPage");
    mainPage->size = kList;
    float y = 440;
    for (const PageKey& p : kPages) {
        // The listener keeps the page's name, not its pointer, because Fill replaces the page
        // nodes on each opening.
        ui::MakeButton(*mainPage, std::string("btn") + p.name, lang, p.titleKey, {0, y}, {700, 150})
            .AddListener([this, name = std::string(p.name)] { ShowPage(Find(name)); });
        y -= 210;
    }
    Fill();
    // Going back closes the whole panel even from an open page, unlike btnBack, which returns to
    // the menu.
    lobby.engine.SetBackLayer(*this, [this] { SetActive(false); });
    SetActive(false);
}

ui::Node* PopUpHowToPlay::Page(const char* name, const std::vector<std::string>& rows,
                               float rowHeight) {
    const auto& t = ui::theme();
    // Removing the earlier page of this name keeps refills from piling up duplicates. Pointers to
    // the old node must then be replaced with the returned one.
    if (ui::Node* old = Find(name)) RemoveChild(old);
    auto& list = Add<ui::ScrollList>(name);
    list.size = kList;
    list.position = {0, -60};
    list.cellSize = {kList.x, rowHeight};
    list.color = t.color.panelList;
    for (const std::string& text : rows) {
        // The child count before the add names the cell, so rows are called "0", "1", "2" and so
        // on.
        auto& cell = list.content().Add<ui::Node>(std::to_string(list.content().children().size()));
        auto& r = cell.Add<ui::Text>("text", text, t.font.detail);
        r.size = {kList.x - 40, rowHeight - 20};
        r.halign = ui::HAlign::Left;
        r.valign = ui::VAlign::Top;
        r.color = t.color.textOnDark;
    }
    list.SetActive(false);
    return &list;
}

// The pages in the current language; made again whenever the page opens,
// since the language may have changed.
void PopUpHowToPlay::Fill() {
    auto text = [this](const char* key) { return lobby_.language.GetText(key); };
    purposeOfGame = Page("purposeOfGame", {text("IDS_HOWTO_PURPOSE")}, kList.y);
    teams = Page("teams", {text("IDS_HOWTO_TEAMS")}, kList.y);
    // The introduction takes the first row without a number; the four tours follow as 1 to 4,
    // making five rows.
    std::vector<std::string> tourRows{text("TUTORIAL_TOURS_00")};
    const std::vector<std::vector<const char*>> tourKeys = {
        {"IDS_WHOISLEADER", "IDS_VOTEFORLEADER"},
        {"IDS_DARK", "TUTORIAL_TOURS_02"},
        {"IDS_BRIGHT", "IDS_DISCUSS", "IDS_VOTEFORSUSPECT"},
        {"IDS_WHOWILLDIE1", "IDS_WHOWILLDIE2"},
    };
    int n = 0;
    for (const auto& keys : tourKeys) {
        std::string row = std::to_string(++n) + ".";
        for (const char* k : keys) row += "<br>" + text(k);
        tourRows.push_back(row);
    }
    tours = Page("tours", tourRows, kTourRow);
    buttons = Page("buttons", {text("IDS_HOWTO_BUTTONS")}, kList.y);
    std::vector<std::string> roleRows;
    for (int role = 1; role <= 9; ++role) {
        const economy::RoleCard* card = lobby_.tables.RoleCardAt(role);
        // A role without a card gets no row, so the list may hold fewer than nine.
        if (card == nullptr) continue;
        // Any team other than BAD is labelled with the cosmos camp.
        const bool bad = card->RoleTeam == economy::RoleTeam::BAD;
        roleRows.push_back("<size=" + std::to_string(static_cast<int>(ui::theme().font.caption)) +
                           ">" + card->RoleName + "</size>  (" +
                           text(bad ? "IDS_CAMPCHAOS" : "IDS_CAMPCOSMOS") + ")<br>" +
                           lobby_.language.GetText(card->RoleInfoKey()));
    }
    roles = Page("roles", roleRows, kRoleRow);
    // The close and back buttons stay over the pages.
    btnBack->SetAsLastSibling();
    btnClose->SetAsLastSibling();
}

void PopUpHowToPlay::OnShow() {
    Fill();
    ShowPage(nullptr);
}

void PopUpHowToPlay::ShowPage(ui::Node* page) {
    // All five pointers are used unchecked, so Fill must have run; a null page matches none and
    // hides them all.
    for (ui::Node* p : {purposeOfGame, teams, tours, buttons, roles}) p->SetActive(p == page);
    mainPage->SetActive(page == nullptr);
    btnBack->SetActive(page != nullptr);
    std::string key = "IDS_HOWTOPLAY";
    for (const PageKey& p : kPages)
        if (page != nullptr && page->name() == p.name) key = p.titleKey;
    title->text = lobby_.language.GetText(key);
}
