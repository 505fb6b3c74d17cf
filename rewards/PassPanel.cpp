/*
 * Shows the level pass or the cult pass in one panel, with a title block for each and a shared
 * list of rows. The constructor makes both title blocks once, while SwitchPage rebuilds the rows
 * each time the panel is shown. Refreshes are requested by changing the counters in the lobby's
 * views, which Update compares with seenPage_ and seenTitle_. A purchase only sends a request; the
 * title goes on showing what the profile holds.
 */
#include "rewards/PassPanel.h"

#include <string>

#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
#include "protocol/Lobby.h"
#include "rewards/PassRowNew.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/Screens.h"
#include "session/ServerLink.h"
#include "session/Sounds.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

namespace {
constexpr float kTitleTop = 220;  // below the screen's head
constexpr ui::Vec2 kTitleSize{1000, 260};
// The list starts 20 below the title block: 220 + 260 + 20 = 500.
constexpr float kListTop = kTitleTop + kTitleSize.y + 20;

// Places the track but returns the fill inside it, because the callers only need to set fillAmount
// afterwards.
ui::Image& Bar(ui::Node& parent, const char* fill, ui::Vec2 size, ui::Vec2 pos) {
    const auto& th = ui::theme();
    auto& track = ui::MakePanel(parent, "levelBar", size, th.color.barTrack);
    track.position = pos;
    track.cornerRadius = th.radius.plate;
    auto& f = track.Add<ui::Image>(fill);
    f.stretch = true;
    f.color = th.color.barLevel;
    f.cornerRadius = th.radius.plate;
    f.fillMethod = ui::FillMethod::Horizontal;
    f.fillAmount = 0;
    return f;
}
}  // namespace

PassPanel::PassPanel(const LobbyContext& lobby)
    : ui::Panel("passPanel", lobby.engine), lobby_(lobby) {
    const auto& th = ui::theme();
    auto& lang = lobby.language;

    auto& ground = Add<ui::Image>("imgBackGround");
    ground.stretch = true;
    ground.color = th.color.screenBackground;
    ground.raycastTarget = true;

    // The two pass titles are words of the screen's own, not of the language.
    txtTitle = &ui::MakeText(*this, "txtTitle", th.font.heading, {560, 120});
    txtTitle->anchor = {0.5f, 1};
    txtTitle->position = {0, -120};
    auto& back = Add<ui::Button>("btnBack", "btnBack");
    back.anchor = {0, 1};
    back.size = {140, 140};
    back.position = {90, -120};
    back.AddListener([this] { BackClick(); });
    // The gems the purchases here are paid with.
    auto& gemIcon = Add<ui::Image>("imgGem", "iconGem");
    gemIcon.anchor = {1, 1};
    gemIcon.position = {-290, -120};
    gemIcon.size = {60, 60};
    gemIcon.preserveAspect = true;
    txtGem = &ui::MakeText(*this, "txtGem", th.font.body, {240, 70}, {-130, -120});
    txtGem->anchor = {1, 1};
    txtGem->halign = ui::HAlign::Left;

    auto title = [&](const char* name) -> ui::Image& {
        auto& t = ui::MakePanel(*this, name, kTitleSize, th.color.panelDark);
        t.anchor = {0.5f, 1};
        // The anchor is the top edge and y falls going down. Half the height is added because the
        // position is the block's centre: -220 - 130 = -350. Both title blocks share this place,
        // and RefreshTitle shows one.
        t.position = {0, -kTitleTop - kTitleSize.y / 2};
        return t;
    };
    // The level pass: the player's level and how far the next one is.
    TitleLevel = &title("TitleLevel");
    txtLevelNow = &ui::MakeText(*TitleLevel, "txtLevelNow", th.font.heading, {900, 100}, {0, 50});
    sliderLevel = &Bar(*TitleLevel, "sliderLevel", {800, 40}, {0, -60});

    // The cult pass: the season's picture, its name, the cult level, and
    // the pass for sale or the multiplier it gives.
    TitleCultPass = &title("TitleCultPass");
    imgPack = &TitleCultPass->Add<ui::Image>("imgPack");
    imgPack->size = {220, 220};
    imgPack->position = {-375, 0};
    imgPack->preserveAspect = true;
    txtSeason = &ui::MakeText(*TitleCultPass, "txtSeason", th.font.caption, {440, 110}, {-20, 62});
    txtCultLevel =
        &ui::MakeText(*TitleCultPass, "txtCultLevel", th.font.body, {440, 56}, {-20, -42});
    sliderCultLevel = &Bar(*TitleCultPass, "sliderCultLevel", {400, 36}, {-20, -96});
    // Stands in the same place as txtMultiplier below; RefreshTitle shows the button to those
    // without the pass and the multiplier to those with it.
    btnBuyPass = &ui::MakeButton(*TitleCultPass, "btnBuyPass", {365, 0}, {230, 200});
    btnBuyPass->AddListener([this] { CultPassBuy(); });
    ui::MakeLabel(*btnBuyPass, "txtBuy", lang, "IDS_STOREBUY", th.font.buttonLarge, {210, 70},
                  {0, 45});
    auto& passGem = btnBuyPass->Add<ui::Image>("imgGem", "iconGem");
    passGem.size = {56, 56};
    passGem.position = {-50, -40};
    passGem.preserveAspect = true;
    // The price comes from the constant that CultPassBuy checks against, so what is shown and what
    // is tested agree.
    ui::MakeText(*btnBuyPass, "txtPrice", th.font.buttonLarge, {110, 70}, {35, -40}).text =
        std::to_string(kCultPassPrice);
    txtMultiplier =
        &ui::MakeText(*TitleCultPass, "txtMultiplier", th.font.heading, {230, 120}, {365, 0});

    CultPassPanel = &Add<ui::Node>("CultPassPanel");
    CultPassPanel->SetActive(false);

    passRowList = &Add<ui::ScrollList>("passRowList");
    passRowList->anchor = {0.5f, 1};
    passRowList->pivot = {0.5f, 1};
    passRowList->position = {0, -kListTop};
    // With its pivot at the top, the list fills the canvas from kListTop down to a margin of 40.
    passRowList->size = {PassRowNew::kCell.x, engine::kCanvasHeight - kListTop - 40};
    passRowList->cellSize = PassRowNew::kCell;
    passRowList->spacing = 0;  // the track runs on from row to row
    passRowList->color = th.color.screenBackground;

    // Starting from the current counts keeps the first Update from answering requests made before
    // the panel existed; OnShow builds the first page.
    seenPage_ = lobby.views.pass.pageRefreshes;
    seenTitle_ = lobby.views.pass.titleRefreshes;
    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
}

void PassPanel::OnShow() {
    // The page is read at this moment, so whoever opens the panel has to set it beforehand.
    SwitchPage(lobby_.views.pass.page);
}

void PassPanel::Update(double) {
    // Read every frame, so a changed balance shows without a refresh being requested.
    txtGem->text = std::to_string(lobby_.account.profile.Gem);
    const auto& pass = lobby_.views.pass;
    if (pass.pageRefreshes != seenPage_) {
        seenPage_ = pass.pageRefreshes;
        RefreshPage();
    }
    if (pass.titleRefreshes != seenTitle_) {
        seenTitle_ = pass.titleRefreshes;
        RefreshTitle();
    }
}

void PassPanel::Clear() {
    // pageItems points at rows owned by the list, so the two are emptied together; a pointer left
    // behind would be used by the next RefreshPage.
    pageItems.clear();
    passRowList->content().DestroyChildren();
}

void PassPanel::SwitchPage(int page) {
    // A page opens at its top, wherever the previous one had been scrolled to.
    passRowList->scroll = 0;
    Clear();
    // Must be set before RefreshTitle, which chooses the title block by it.
    isCultPage = page == CultPass;
    RefreshTitle();
    // What was asked before this page was built is in it already.
    seenPage_ = lobby_.views.pass.pageRefreshes;

    // Stays zero for an unknown season or any other page value, and the list is then empty.
    std::size_t rows = 0;
    if (page == LevelPass) {
        rows = lobby_.tables.PassLevel.size();
    } else if (page == CultPass) {
        const auto* season = lobby_.tables.SeasonAt(lobby_.account.profile.CultSeason);
        rows = season ? season->PassCult.size() : 0;
    }
    // A row's number is one byte.
    if (rows > 256) rows = 256;
    for (std::size_t i = 0; i < rows; ++i) {
        auto& row = passRowList->content().Add<PassRowNew>(std::to_string(i), lobby_);
        row.Build(static_cast<std::uint8_t>(i), page);
        pageItems.push_back(&row);
    }
    // The rows have to be in place before sounds are attached to them and they are laid out.
    lobby_.sounds.AttachClickSound(passRowList->content());
    passRowList->LayoutRows();
}

void PassPanel::RefreshTitle() {
    // Marks the request as answered here as well, since SwitchPage calls this directly and Update
    // would otherwise repeat the work.
    seenTitle_ = lobby_.views.pass.titleRefreshes;
    const PlayerProfile& p = lobby_.account.profile;
    CultPassPanel->SetActive(false);
    txtGem->text = std::to_string(p.Gem);
    if (isCultPage) {
        TitleCultPass->SetActive(true);
        TitleLevel->SetActive(false);
        btnBuyPass->SetActive(!p.isCultPassUser);
        txtTitle->text = "CULT PASS";
        const auto* season = lobby_.tables.SeasonAt(p.CultSeason);
        // Without a known season the sprite is empty and the picture is hidden.
        imgPack->sprite = season ? season->PageLogo : "";
        imgPack->SetActive(!imgPack->sprite.empty());
        auto& lang = lobby_.language;
        txtSeason->text = lang.GetText("IDS_CULTPASS") + "<br>" +
                          lang.GetText("IDS_CULTSEASON", {std::to_string(p.CultSeason)});
        txtCultLevel->text = lang.GetText(
            "IDS_CULTLEVEL",
            {std::to_string(p.CultLevel), std::to_string(season ? season->PassCult.size() : 0)});
        sliderCultLevel->fillAmount = LevelFill(p.CultExp, p.CultLevelExp);
        txtMultiplier->text = "1.5x";
        txtMultiplier->SetActive(p.isCultPassUser);
    } else {
        btnBuyPass->SetActive(false);
        TitleCultPass->SetActive(false);
        TitleLevel->SetActive(true);
        txtTitle->text = "LEVEL PASS";
        txtLevelNow->text = lobby_.language.GetText("IDS_LEVEL") + " " + std::to_string(p.Level);
        sliderLevel->fillAmount = LevelFill(p.Exp, p.LevelExp);
    }
}

void PassPanel::RefreshPage() {
    // Each row is built again in place under its own number, so the scroll position is left alone.
    // The number of rows stays as SwitchPage set it.
    for (PassRowNew* row : pageItems) row->Build(row->passNum, isCultPage ? CultPass : LevelPass);
}

// FT_LOBBY, LOBBY_CULTPASS with nothing after it: the server answers with the
// new cult pass state and the gems left.
void PassPanel::CultPassBuy() {
    // A balance equal to the price is enough. Checking here gives the player a notice at once,
    // without asking the server.
    if (lobby_.account.profile.Gem < kCultPassPrice) {
        lobby_.navigator.Notice(lobby_.language.GetText("IDS_NOTENOUGHGEM"));
        return;
    }
    // Neither the gems nor the ownership flag is touched here, so the title still offers the pass
    // until the profile changes.
    lobby_.link.SendLobby(protocol::Encode(protocol::lobby::CultPassRequest{}));
}

void PassPanel::BackClick() {
    lobby_.navigator.Back<MainPanel>();
    // The rows are dropped on leaving, as the next OnShow makes new ones. The back button is not
    // among them, so its listener does not destroy its own button while running.
    Clear();
}
