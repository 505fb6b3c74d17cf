/*
 * Builds the shop screen once and refills its lists on demand. The constructor lays out the head,
 * the tab buttons and two scroll lists that the tabs share, one for wide banners and one for a
 * grid of tiles. Opening the shop, tapping a tab and a changed owned-list counter all end in
 * SwitchPage, which throws away the tiles of both lists and builds those of one tab from the
 * catalogue. The coin and gem texts take a shorter path: Update copies them from the lobby views
 * without touching the tiles.
 */
#include "shop/ShopPanel.h"

#include <string>

#include "economy/ItemGroupTable.h"
#include "economy/Items.h"
#include "economy/tables/ContentTables.h"
#include "services/LanguageLabel.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "session/Sounds.h"
#include "shop/PopUpProductPanel.h"
#include "shop/ScreenHead.h"
#include "shop/ShopItemPack.h"
#include "shop/ShopItemRegular.h"
#include "ui/Factories.h"

namespace {

struct TabSpec {
    const char* name;
    const char* key;
    // True fills shopRegularTab with cells of size `cell`; false fills shopPackTab, whose cell
    // size stays kBannerCell.
    bool grid;
    ui::Vec2 cell;  // grid tabs only
    char16_t kind;
};
// Indexed by ShopPanel::Tab, so the rows must stay in the order of that enum. The kind of the
// Offer row is not read, since its tiles come from the groups.
constexpr TabSpec kTabSpecs[ShopPanel::kTabs] = {
    {"btnOffer", "IDS_SHOPOFFERS", false, {}, 0},
    {"btnPacks", "IDS_SHOPPACKS", false, {}, economy::ItemType::EmotePack},
    {"btnMask", "IDS_SHOPMASKS", true, {353, 497}, economy::ItemType::Mask},
    {"btnChalice", "IDS_SHOPCHALICES", false, {}, economy::ItemType::Chalice},
    {"btnFrame", "IDS_SHOPFRAMES", true, {353, 765}, economy::ItemType::Frame},
    {"btnBackGround", "IDS_SHOPBACKGROUNDS", true, {353, 765}, economy::ItemType::Background},
    {"btnStone", "IDS_SHOPTOMBS", true, {353, 497}, economy::ItemType::Tomb},
};
constexpr ui::Vec2 kBannerCell{1000, 420};
constexpr float kListTop = 450;  // from the top edge, below the two rows of tabs

}  // namespace

ShopPanel::ShopPanel(const LobbyContext& lobby, ShopCatalogue catalogue)
    : ui::Panel("shopPanel", lobby.engine), lobby_(lobby), catalogue_(catalogue) {
    const auto& th = ui::theme();
    const ScreenHead head =
        BuildScreenHead(*this, lobby.language, "IDS_SHOP", [this] { BackClick(); });
    txtCoin = head.coin;
    txtGem = head.gem;

    // Seven tabs in two rows: four, then three.
    for (int i = 0; i < kTabs; ++i) {
        const bool top = i < 4;
        const float w = top ? 250 : 340;
        // Centres are measured from the middle of the top edge. The upper row steps 260 at 250
        // wide (-390, -130, 130, 390), the lower one 350 at 340 wide (-350, 0, 350), so both leave
        // gaps of 10.
        const float x = top ? -390.0f + 260.0f * static_cast<float>(i)
                            : -350.0f + 350.0f * static_cast<float>(i - 4);
        auto& b = ui::MakeButton(*this, kTabSpecs[i].name, lobby.language, kTabSpecs[i].key,
                                 {x, top ? -270.0f : -385.0f}, {w, 100}, th.buttonPanel);
        b.anchor = {0.5f, 1};
        b.AddListener([this, i] { SwitchPage(i); });
        tabs[static_cast<std::size_t>(i)] = &b;
    }

    auto list = [this](const char* name, ui::ScrollList::Layout layout, float width) {
        auto& l = Add<ui::ScrollList>(name);
        l.anchor = {0.5f, 0};
        l.pivot = {0.5f, 0};
        l.position = {0, 20};
        // The list stands 20 above the bottom edge; taking off those 20 and kListTop puts its top
        // 450 below the top of the canvas.
        l.size = {width, engine::kCanvasHeight - kListTop - 20};
        l.layout = layout;
        l.spacing = 10;
        l.color = ui::theme().color.screenBackground;
        l.SetActive(false);
        return &l;
    };
    shopPackTab = list("shopPackTab", ui::ScrollList::Layout::Vertical, kBannerCell.x);
    shopPackTab->cellSize = kBannerCell;
    // Three cells of 353 with two gaps of 10 take 1079 of this width.
    shopRegularTab = list("shopRegularTab", ui::ScrollList::Layout::Grid, 1080);

    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
}

void ShopPanel::OnShow() {
    if (popUpProductPanel) popUpProductPanel->Close();
    // Marks the current count as seen, because SwitchPage below reads the stores anyway; otherwise
    // the first Update could build the same page again.
    seenOwnedRebuilds_ = lobby_.views.shopOwnedRebuilds;
    SetCoin(lobby_.views.shop.coin);
    SetGem(lobby_.views.shop.gem);
    SwitchPage(0);
}

void ShopPanel::Update(double) {
    // The lobby handler writes what the shop shows into the lobby views; the
    // shop follows them while it is on show.
    SetCoin(lobby_.views.shop.coin);
    SetGem(lobby_.views.shop.gem);
    if (lobby_.views.shopOwnedRebuilds != seenOwnedRebuilds_) {
        seenOwnedRebuilds_ = lobby_.views.shopOwnedRebuilds;
        if (lobby_.navigator.curPanel == this) SwitchPage(-1);
    }
}

void ShopPanel::SetCoin(std::int32_t count) {
    txtCoin->text = std::to_string(count);
}

void ShopPanel::SetGem(std::int32_t count) {
    txtGem->text = std::to_string(count);
}

void ShopPanel::BackClick() {
    if (popUpProductPanel) popUpProductPanel->Close();
    lobby_.navigator.Back<MainPanel>();
}

void ShopPanel::SetTab(int i, const char* look) {
    ui::Button& b = *tabs[static_cast<std::size_t>(i)];
    tabLook[static_cast<std::size_t>(i)] = look;
    const auto& c = ui::theme().color;
    // Compares pointers, not text: `look` must be one of the kBtn constants, since another string
    // with the same letters may not match and would get the plain off colour.
    b.color = look == kBtnOn ? c.tabOn : look == kBtnOfferOff ? c.tabOfferOff : c.tabOff;
}

void ShopPanel::SwitchPage(int num) {
    if (num == -1) num = lastPage;
    // Remembered even when out of range, so a later -1 keeps the shop empty instead of going back
    // to an earlier tab.
    lastPage = num;
    // These are plain pointers to tiles that the lists hold, so they are dropped before the tiles
    // are destroyed.
    pageItems.clear();
    shopPackTab->content().DestroyChildren();
    shopRegularTab->content().DestroyChildren();
    for (int i = 0; i < kTabs; ++i) SetTab(i, i == Offer ? kBtnOfferOff : kBtnOff);
    shopPackTab->SetActive(false);
    shopRegularTab->SetActive(false);
    if (num < 0 || num >= kTabs) return;

    const TabSpec& spec = kTabSpecs[num];
    SetTab(num, kBtnOn);
    ui::ScrollList& list = spec.grid ? *shopRegularTab : *shopPackTab;
    if (spec.grid) list.cellSize = spec.cell;
    // A rebuild for a new owned list therefore also jumps back to the top.
    list.scroll = 0;
    list.SetActive(true);
    const auto& tables = lobby_.tables;

    auto pack = [&]() -> ShopItemPack& {
        auto& t = list.content().Add<ShopItemPack>(std::to_string(pageItems.size()), lobby_,
                                                   catalogue_, kBannerCell);
        // Copied while the tile is built: popUpProductPanel has to be set before a page opens, as
        // setting it later does not reach tiles already there.
        t.product = popUpProductPanel;
        pageItems.push_back(&t);
        return t;
    };
    // Takes back a tile whose Create call refused the id. pop_back relies on `t` being the newest
    // tile, so this must run before another is added; the next tile then reuses its number as a
    // name.
    auto drop = [&](ui::Button& t) {
        pageItems.pop_back();
        list.content().RemoveChild(&t);
    };
    switch (num) {
        case Offer:
            for (std::uint8_t id : catalogue_.groups.Shown(tables)) {
                ShopItemPack& t = pack();
                if (!t.CreatePackSingle(id)) drop(t);
            }
            break;
        case Packs:
        case Chalice:
            for (std::int16_t id : catalogue_.items.ShopBanners(spec.kind, tables)) {
                ShopItemPack& t = pack();
                const bool ok = num == Packs ? t.CreateEmotePack(id) : t.CreateBoostPack(id);
                if (!ok) drop(t);
            }
            break;
        // Mask, Frame, BackGround and Stone; numbers outside the tabs have already returned above.
        default:
            for (std::int16_t id : catalogue_.items.ShopGrid(spec.kind, tables)) {
                auto& t =
                    list.content().Add<ShopItemRegular>(std::to_string(pageItems.size()), lobby_,
                                                        catalogue_, TileScreen::Shop, spec.cell);
                t.product = popUpProductPanel;
                pageItems.push_back(&t);
                if (!t.CreateItem(id)) drop(t);
            }
            break;
    }
    // Done after the loops, so neither the sounds nor the layout meet a refused tile.
    lobby_.sounds.AttachClickSound(list.content());
    list.LayoutRows();
}
