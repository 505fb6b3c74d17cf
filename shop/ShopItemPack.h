#pragma once
#include <cstdint>

#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "shop/ShopCatalogue.h"

class PopUpProductPanel;

// The wide banner tile of the offers, emote-pack and chalice tabs: a title,
// the banner picture and the price (a pack's full price struck through
// before its discount).
class ShopItemPack : public ui::Button {
  public:
    static constexpr std::uint8_t kNoPack = 255;

    ShopItemPack(std::string name, const LobbyContext& lobby, ShopCatalogue catalogue,
                 ui::Vec2 cell);

    // Each returns false, showing nothing, when the id has no record to show.
    bool CreatePackSingle(std::uint8_t groupNum);
    bool CreateEmotePack(std::int16_t emoteNum);  // a catalogue id of kind E
    bool CreateBoostPack(std::int16_t emoteNum);  // a catalogue id of kind C
    void PopUp();

    PopUpProductPanel* product = nullptr;

    std::int16_t itemID = 255;
    std::uint8_t packID = kNoPack;
    ui::Image* imgCoin = nullptr;
    ui::Text* txtCoin = nullptr;
    ui::Text* txtTitle = nullptr;
    ui::Image* ItemLayout = nullptr;
    ui::Image* banner = nullptr;  // the picture child of ItemLayout

  private:
    void Banner(const std::string& sprite);
    void Currency(bool isCoin);

    LobbyContext lobby_;
    ShopCatalogue catalogue_;
};
