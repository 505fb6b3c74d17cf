#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "shop/ShopCatalogue.h"

class PopUpProductPanel;

// The wide banner tile of the offers, emote-pack and chalice tabs (and of the
// bank's bundles past its grid): a title, the banner picture and the price
// (a pack's full price struck through before its discount).
class ShopItemPack : public ui::Button {
  public:
    static constexpr std::uint8_t kNoPack = 255;

    ShopItemPack(std::string name, const LobbyContext& lobby, ShopCatalogue catalogue,
                 ui::Vec2 cell);

    // Each returns false, showing nothing, when the id has no record to show.
    bool CreatePackSingle(std::uint8_t groupNum);
    bool CreateEmotePack(std::int16_t emoteNum);  // a catalogue id of kind E
    bool CreateBoostPack(std::int16_t emoteNum);  // a catalogue id of kind C
    // The bank's wide tiles of a coin bundle (priced in gems) and a gem
    // bundle (priced by the store: `price` is its text), by table position.
    bool CreateCoinItem(int coinNum);
    bool CreateGemItem(int coinNum, const std::string& price);
    void PopUp();

    PopUpProductPanel* product = nullptr;

    std::int16_t itemID = 255;
    std::uint8_t packID = kNoPack;
    bool bank = false;  // a bundle of the bank, itemID its position in its table
    ui::Image* imgCoin = nullptr;
    ui::Text* txtCoin = nullptr;
    ui::Text* txtTitle = nullptr;
    ui::Image* ItemLayout = nullptr;
    ui::Image* banner = nullptr;  // the picture child of ItemLayout

  private:
    void Banner(const std::string& sprite);
    void Currency(bool isCoin);
    void Bundle(int num, const std::string& picture, std::int32_t count);

    LobbyContext lobby_;
    ShopCatalogue catalogue_;
};
