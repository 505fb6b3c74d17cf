/*
 * Fills two lists with bundles to buy, a grid of three by two and a column of wide tiles below it,
 * and keeps the balances current. The constructor builds the empty lists and starts the store; the
 * tiles come from SwitchPage, which OnShow, the tab buttons and Update call and which rebuilds
 * both lists from nothing. Update compares the store's change counter with seenStore_ to learn
 * when the open gem tab is out of date. Tiles take the pop-up pointer while they are built, so
 * popUpProductPanel must be set before a page is filled.
 */
#include "shop/BankPanel.h"

#include <string>

#include "economy/Purchaser.h"
#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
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
constexpr float kGridTop = 360;  // from the top edge, below the tabs
constexpr float kGap = 10;
// Three cells and two gaps across, 3 * 340 + 2 * 10 = 1040; two cells and one gap down, 2 * 440 +
// 10 = 890. The wide list then starts at 360 + 890 + 20 = 1270.
constexpr ui::Vec2 kGridSize{3 * BankPanel::kGridCell.x + 2 * kGap,
                             2 * BankPanel::kGridCell.y + kGap};
constexpr float kWideTop = kGridTop + kGridSize.y + 20;
}  // namespace

BankPanel::BankPanel(const LobbyContext& lobby, ShopCatalogue catalogue,
                     economy::Purchaser& purchaser)
    : ui::Panel("bankPanel", lobby.engine),
      lobby_(lobby),
      catalogue_(catalogue),
      purchaser_(purchaser) {
    const auto& th = ui::theme();
    const ScreenHead head =
        BuildScreenHead(*this, lobby.language, "IDS_BANK", [this] { BackClick(); });
    txtCoin = head.coin;
    txtGem = head.gem;

    auto tab = [&](const char* name, const char* key, float x, int page) {
        auto& b =
            ui::MakeButton(*this, name, lobby.language, key, {x, -285}, {500, 110}, th.buttonPanel);
        b.anchor = {0.5f, 1};
        b.AddListener([this, page] { SwitchPage(page); });
        return &b;
    };
    btnGem = tab("btnGem", "IDS_BANKGEMS", -255, Gems);
    btnCoin = tab("btnCoin", "IDS_BANKCOINS", 255, Coins);

    auto list = [this](const char* name, ui::ScrollList::Layout layout, float top, ui::Vec2 size) {
        auto& l = Add<ui::ScrollList>(name);
        l.anchor = {0.5f, 1};
        l.pivot = {0.5f, 1};
        // Anchor and pivot both sit at the top centre, so `top` is the distance down from the
        // panel's upper edge to the list's.
        l.position = {0, -top};
        l.size = size;
        l.layout = layout;
        l.spacing = kGap;
        l.color = ui::theme().color.screenBackground;
        return &l;
    };
    itemView = list("itemView", ui::ScrollList::Layout::Grid, kGridTop, kGridSize);
    itemView->cellSize = kGridCell;
    itemViewLong = list("itemViewLong", ui::ScrollList::Layout::Vertical, kWideTop,
                        {kWideCell.x, engine::kCanvasHeight - kWideTop - 40});
    itemViewLong->cellSize = kWideCell;

    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
    // The store starts with the bank, so its prices are there when it opens.
    purchaser_.InitializePurchasing();
}

void BankPanel::OnShow() {
    if (popUpProductPanel) popUpProductPanel->Close();
    SetCoin(lobby_.views.bank.coin);
    SetGem(lobby_.views.bank.gem);
    SwitchPage(lobby_.views.bankCoinPage ? Coins : Gems);
}

void BankPanel::Update(double) {
    SetCoin(lobby_.views.bank.coin);
    SetGem(lobby_.views.bank.gem);
    // The store came up (or went down) while the gem tab is open: its tiles
    // and prices are built again.
    if (purchaser_.StoreChanges() != seenStore_) {
        seenStore_ = purchaser_.StoreChanges();
        // On the coin tab, or behind another panel, the change is only noted: SwitchPage asks the
        // store afresh whenever the gem page is next filled.
        if (gemLook == kBtnOn && lobby_.navigator.curPanel == this) SwitchPage(Gems);
    }
}

void BankPanel::SetCoin(std::int32_t count) {
    txtCoin->text = std::to_string(count);
}

void BankPanel::SetGem(std::int32_t count) {
    txtGem->text = std::to_string(count);
}

void BankPanel::BackClick() {
    if (popUpProductPanel) popUpProductPanel->Close();
    lobby_.navigator.Back<MainPanel>();
}

void BankPanel::Look(ui::Button& tab, const char*& look, const char* to) {
    look = to;
    const auto& c = ui::theme().color;
    // Looks are compared by address, not by letters, so callers must pass kBtnOn or kBtnOff
    // themselves.
    tab.color = to == kBtnOn ? c.tabOn : c.tabOff;
}

void BankPanel::SwitchPage(int num) {
    if (num == -1) num = lastPage;
    lastPage = num;
    // Noted here too, so that Update does not take a change this build already covers for a new
    // one and build the page twice.
    seenStore_ = purchaser_.StoreChanges();
    // pageItems points into the two lists, so it is emptied before their tiles are destroyed.
    pageItems.clear();
    itemView->content().DestroyChildren();
    itemViewLong->content().DestroyChildren();
    itemView->scroll = 0;
    itemViewLong->scroll = 0;
    Look(*btnGem, gemLook, kBtnOff);
    Look(*btnCoin, coinLook, kBtnOff);

    const auto& tables = lobby_.tables;
    // A bundle's place is its position in the table: the first six are grid
    // tiles even when some before them are left out.
    auto add = [&](int i, auto build) {
        const std::string name = std::to_string(i);
        ui::Button* tile = nullptr;
        bool ok = false;
        // With bundle 2 not on offer, the grid holds five tiles and bundle 6 is still the first
        // wide one.
        if (i < kGridTiles) {
            auto& t = itemView->content().Add<ShopItemRegular>(name, lobby_, catalogue_,
                                                               TileScreen::Bank, kGridCell);
            t.product = popUpProductPanel;
            ok = build(t);
            tile = &t;
        } else {
            auto& t =
                itemViewLong->content().Add<ShopItemPack>(name, lobby_, catalogue_, kWideCell);
            t.product = popUpProductPanel;
            ok = build(t);
            tile = &t;
        }
        // The tile has to exist before build can fill it; one that cannot be filled is taken out
        // of its list again and never enters pageItems.
        if (ok)
            pageItems.push_back(tile);
        else
            tile->parent()->RemoveChild(tile);
    };
    if (num == Coins) {
        Look(*btnCoin, coinLook, kBtnOn);
        for (int i = 0; i < static_cast<int>(tables.Coins.size()); ++i)
            add(i, [i](auto& t) { return t.CreateCoinItem(i); });
    } else if (num == Gems) {
        Look(*btnGem, gemLook, kBtnOn);
        for (int i = 0; i < static_cast<int>(tables.Gems.size()); ++i) {
            // What the store does not sell now is left out.
            const auto offered = purchaser_.Offered(i);
            if (!offered) continue;
            // add calls build before it returns, so the lambda may hold `offered` by reference.
            add(i, [i, &offered](auto& t) { return t.CreateGemItem(i, offered->price); });
        }
    }
    for (ui::ScrollList* l : {itemView, itemViewLong}) {
        lobby_.sounds.AttachClickSound(l->content());
        l->LayoutRows();
    }
}
