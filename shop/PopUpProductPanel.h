#pragma once
#include <cstdint>
#include <string>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "shop/ShopCatalogue.h"

namespace economy {
class Purchaser;
}

// The product pop-up: a preview of the item (a mask's picture turning in
// place of its model), its rarity's look, the price plate and the buy button.
// Buying checks the balance and sends the request; the pop-up then closes at
// once and the owned list and balances the server sends tell the outcome.
// The bank opens it on a coin or gem bundle; a gem bundle is bought through
// the store, whose sheet comes over the pop-up.
class PopUpProductPanel : public ui::Panel {
  public:
    PopUpProductPanel(const LobbyContext& lobby, ShopCatalogue catalogue);

    void LoadProduct(std::int16_t itemNum);  // kinds B, F, M, T
    void LoadPack(std::uint8_t packID);      // a group id
    void LoadEmote(std::int16_t packID);     // a catalogue id of kind E
    void LoadChalice(std::int16_t packID);   // a catalogue id of kind C
    // The bank's bundles, by their position in the coin or gem table.
    void LoadCoin(std::int16_t itemNum);
    void LoadGem(std::int16_t itemNum);
    void Buy();
    // The buy button of a bundle: coins are bought from the lobby with gems,
    // gems through the store.
    void BuyCoin();
    // Hides the mask preview and stops its turning (the close control too).
    void StopAnimate();
    void Close();

    // Whether the buy button answers (an owned item's does not).
    bool BuyEnabled() const;

    ui::Image* box = nullptr;
    ui::Text* lbTitle = nullptr;
    ui::Text* lbCoin = nullptr;
    ui::Text* lbName = nullptr;
    ui::Image* imgCoin = nullptr;
    ui::Image* LeftSide = nullptr;
    ui::Image* RightSide = nullptr;
    ui::Image* BackGround = nullptr;
    ui::Image* Pack = nullptr;
    ui::Image* Frame = nullptr;
    ui::Image* imgItem = nullptr;
    ui::Image* imgMask = nullptr;
    ui::Image* imgPrice = nullptr;  // the price plate
    ui::Button* btnBuy = nullptr;
    ui::Text* lbBuy = nullptr;
    ui::Button* btnClose = nullptr;
    // The plate's look: "imgAmount", "imgOwned", "imgOwnedLevel", "imgOwnedCP<season>".
    std::string plate;
    // The mask preview's turn, in degrees about the upright axis.
    float previewAngle = 0;

    std::string audioSpendGem = "spendGem";
    std::string audioSpendCoin = "spendCoin";
    std::string audioEarnCoin = "earnCoin";
    std::string audioEarnGem = "earnGem";
    std::int16_t itemID = 0;
    bool isPack = false;
    enum class Bundle { None, Coin, Gem };
    Bundle bundle = Bundle::None;  // what the bank opened it on
    // The store purchases (the bank's gem bundles); none: no gems are sold.
    economy::Purchaser* purchaser = nullptr;

  private:
    void Begin(const char* title, int rarity);
    void Currency(bool isCoin);
    void Plate(bool owned);
    void StartPreview();
    void Show();

    LobbyContext lobby_;
    ShopCatalogue catalogue_;
    engine::TweenPtr turn_;
};
