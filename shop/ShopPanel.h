#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "shop/ShopCatalogue.h"

class PopUpProductPanel;

// The shop: seven tabs of the catalogue (offers, emote packs, masks, chalice
// offers, frames, backgrounds, tombs), each rebuilt from the stores whenever
// it is opened and whenever a new owned list arrives while the shop is on
// show. It keeps nothing but the open tab and its tiles.
class ShopPanel : public ui::Panel {
  public:
    static constexpr int kTabs = 7;
    enum Tab { Offer, Packs, Mask, Chalice, Frame, BackGround, Stone };
    // The tab sprites: a tab's look says which is open.
    static constexpr const char* kBtnOn = "btnOn";
    static constexpr const char* kBtnOff = "btnOff";
    static constexpr const char* kBtnOfferOff = "btnOfferOff";

    ShopPanel(const LobbyContext& lobby, ShopCatalogue catalogue);
    void OnShow() override;
    void Update(double dt) override;

    // -1 re-opens the open tab; any number outside 0..6 leaves the shop empty.
    void SwitchPage(int num);
    void BackClick();
    void SetCoin(std::int32_t count);
    void SetGem(std::int32_t count);

    ui::Text* txtCoin = nullptr;
    ui::Text* txtGem = nullptr;
    std::array<ui::Button*, kTabs> tabs{};  // btnOffer .. btnStone
    // The sprite name each tab shows (kBtnOn, kBtnOff, kBtnOfferOff).
    std::array<const char*, kTabs> tabLook{};
    ui::ScrollList* shopPackTab = nullptr;
    ui::ScrollList* shopRegularTab = nullptr;
    std::vector<ui::Button*> pageItems;
    int lastPage = 0;
    PopUpProductPanel* popUpProductPanel = nullptr;

  private:
    void SetTab(int i, const char* look);

    LobbyContext lobby_;
    ShopCatalogue catalogue_;
    std::uint64_t seenOwnedRebuilds_ = 0;
};
