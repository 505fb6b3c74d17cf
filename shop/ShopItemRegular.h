#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "shop/ShopCatalogue.h"

class PopUpProductPanel;

// Where a grid tile lives: its tap buys on the shop, equips on the profile
// screen's locker, and opens a bundle on the bank.
enum class TileScreen { Shop, Profile, Bank };

// The grid tile of a catalogue entry (mask, frame, background, tomb, one emote
// of a pack): its picture, rarity badge, price or pass badge and owned marker.
// Its face turns green (kEquipped) for the worn item off the shop and for an
// emote that sits in the emote bar.
// Everything it shows comes from the stores when it is built; a new owned list
// rebuilds the tile rather than changing it.
class ShopItemRegular : public ui::Button {
  public:
    static constexpr ui::Color kEquipped{63 / 255.0f, 243 / 255.0f, 147 / 255.0f, 1};
    static constexpr ui::Color kPlain{1, 1, 1, 1};

    ShopItemRegular(std::string name, const LobbyContext& lobby, ShopCatalogue catalogue,
                    TileScreen screen, ui::Vec2 cell);

    // Builds the tile of catalogue entry `itemNum`; `emoteNum` is the emote of
    // an emote pack (E entries only). False, and nothing shown, for an id
    // the catalogue or the content lacks.
    bool CreateItem(std::int16_t itemNum, int emoteNum = 0);
    // The bank's tiles of coin bundle `num` (priced in gems) and gem bundle
    // `num` (priced by the store: `price` is its text). False, and nothing
    // shown, for a position outside the bundle table or a bundle of nothing.
    bool CreateCoinItem(int num);
    bool CreateGemItem(int num, const std::string& price);
    // The tile was tapped.
    void PopUp();

    // The pop-up a tap on the shop opens.
    PopUpProductPanel* product = nullptr;

    std::int16_t itemID = 255;
    std::uint8_t emoteNumSub = 0;
    bool isChalice = false;
    ui::Image* imgItem = nullptr;
    ui::Image* imgRank = nullptr;
    ui::Text* txtRank = nullptr;
    ui::Image* imgCoin = nullptr;
    ui::Text* txtCoin = nullptr;
    // The bank's tiles: the amount a bundle gives, where a badge would be.
    ui::Image* imgCount = nullptr;
    ui::Text* txtCount = nullptr;
    // Owned (a tick) or earned from a pass (the pass's badge).
    ui::Image* imgOwned = nullptr;

  private:
    void Equip();
    void ToggleEmote();
    void Bundle(int num, const std::string& picture, std::int32_t count);

    LobbyContext lobby_;
    ShopCatalogue catalogue_;
    TileScreen screen_;
};
