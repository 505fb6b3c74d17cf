#pragma once
#include <cstdint>
#include <vector>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "shop/ShopCatalogue.h"

class PopUpProductPanel;
namespace economy {
class Purchaser;
}

// The bank: gems bought through the store and coins bought with gems, in two
// tabs. The first six bundles of a table are grid tiles, the rest wide tiles
// below them; a bundle keeps its table position whatever is left out before
// it. The gem tab shows only what the store offers for sale, at the store's
// prices, so it is empty until the store is up, and is built again when the
// store comes up while it is open.
class BankPanel : public ui::Panel {
  public:
    enum Page { Gems = 0, Coins = 1 };
    static constexpr int kGridTiles = 6;
    static constexpr ui::Vec2 kGridCell{340, 440};
    static constexpr ui::Vec2 kWideCell{1000, 340};
    // The tab sprites: a tab's look says which is open.
    static constexpr const char* kBtnOn = "btnOn";
    static constexpr const char* kBtnOff = "btnOff";

    BankPanel(const LobbyContext& lobby, ShopCatalogue catalogue, economy::Purchaser& purchaser);
    // Opens on the page the main menu asked for.
    void OnShow() override;
    void Update(double dt) override;

    // -1 re-opens the open page; a number other than 0 and 1 shows nothing.
    void SwitchPage(int num);
    void BackClick();
    void SetCoin(std::int32_t count);
    void SetGem(std::int32_t count);

    ui::Text* txtCoin = nullptr;
    ui::Text* txtGem = nullptr;
    ui::Button* btnGem = nullptr;
    ui::Button* btnCoin = nullptr;
    const char* gemLook = kBtnOff;
    const char* coinLook = kBtnOff;
    ui::ScrollList* itemView = nullptr;      // the grid
    ui::ScrollList* itemViewLong = nullptr;  // the wide tiles
    std::vector<ui::Button*> pageItems;
    int lastPage = Gems;
    PopUpProductPanel* popUpProductPanel = nullptr;

  private:
    void Look(ui::Button& tab, const char*& look, const char* to);

    LobbyContext lobby_;
    ShopCatalogue catalogue_;
    economy::Purchaser& purchaser_;
    std::uint64_t seenStore_ = 0;
};
