/*
 * Draws one wide sale tile and opens the product pop-up on whatever the tile was filled with. The
 * constructor lays out empty parts, and one of the Create methods must then fill them. A Create
 * method that finds no usable record hides the tile and returns false. What the filling leaves in
 * packID, bank, itemID and the price icon's visibility is all PopUp has to go on when it picks the
 * pop-up's load method.
 */
#include "shop/ShopItemPack.h"

#include <string>

#include "economy/Bundles.h"
#include "economy/ItemGroupTable.h"
#include "economy/Items.h"
#include "economy/OwnedItems.h"
#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "shop/PopUpProductPanel.h"
#include "ui/Theme.h"

namespace {
constexpr float kTitleHeight = 70;
constexpr float kPriceHeight = 80;
}  // namespace

ShopItemPack::ShopItemPack(std::string name, const LobbyContext& lobby, ShopCatalogue catalogue,
                           ui::Vec2 cell)
    : ui::Button(std::move(name)), lobby_(lobby), catalogue_(catalogue) {
    const auto& th = ui::theme();
    size = cell;
    color = th.color.rowBackground;
    cornerRadius = th.radius.panel;

    ItemLayout = &Add<ui::Image>("ItemLayout");
    // The picture gets the height the two plates and the gaps leave: a cell 400 high gives 400 -
    // 70 - 80 - 40 = 210. The lower plate is the taller by 10, so the picture moves up by 5 to
    // keep equal gaps of 10.
    ItemLayout->size = {cell.x - 40, cell.y - kTitleHeight - kPriceHeight - 40};
    ItemLayout->position = {0, (kPriceHeight - kTitleHeight) / 2};
    ItemLayout->color = th.color.panelList;
    ItemLayout->cornerRadius = th.radius.plate;

    auto& titlePlate = Add<ui::Image>("imgTitle");
    titlePlate.anchor = {0.5f, 1};
    titlePlate.size = {cell.x - 20, kTitleHeight};
    titlePlate.position = {0, -10 - kTitleHeight / 2};
    titlePlate.color = th.color.panelDark;
    titlePlate.cornerRadius = th.radius.plate;
    txtTitle = &titlePlate.Add<ui::Text>("txtTitle", "", th.font.body);
    txtTitle->stretch = true;

    auto& plate = Add<ui::Image>("imgPrice");
    plate.anchor = {0.5f, 0};
    plate.size = {cell.x - 20, kPriceHeight};
    plate.position = {0, 10 + kPriceHeight / 2};
    plate.color = th.color.pricePlate;
    plate.cornerRadius = th.radius.plate;
    imgCoin = &plate.Add<ui::Image>("imgCoin", "iconGem");
    imgCoin->anchor = {0, 0.5f};
    imgCoin->size = {56, 56};
    imgCoin->position = {50, 0};
    txtCoin = &plate.Add<ui::Text>("txtCoin", "", th.font.small);
    txtCoin->size = {cell.x - 140, kPriceHeight};
    txtCoin->position = {30, 0};

    // The listener holds this tile's address, so the tile must stay where it was built for as long
    // as it can be tapped.
    AddListener([this] { PopUp(); });
}

void ShopItemPack::Banner(const std::string& sprite) {
    // The picture child is made once and afterwards only its sprite changes, so refilling a tile
    // does not stack pictures.
    if (banner == nullptr) {
        banner = &ItemLayout->Add<ui::Image>("banner");
        banner->stretch = true;
        banner->preserveAspect = true;
    }
    banner->sprite = sprite;
}

void ShopItemPack::Currency(bool isCoin) {
    imgCoin->SetActive(true);
    imgCoin->sprite = isCoin ? "iconCoin" : "iconGem";
}

// Needs two records under the same number: the group for the prices and the content pack for the
// name and banner.
bool ShopItemPack::CreatePackSingle(std::uint8_t groupNum) {
    const economy::ItemGroup* group = catalogue_.groups.Find(groupNum);
    const economy::Pack* pack = lobby_.tables.PackByID(groupNum);
    if (group == nullptr || pack == nullptr) {
        engine::Log("shop: no tile for pack {}: not in the catalogue or the content", groupNum);
        SetActive(false);
        return false;
    }
    packID = groupNum;
    txtTitle->text = pack->PackName;
    Banner(pack->Banner);
    Currency(false);  // packs are sold for gems
    if (catalogue_.owned.IsPackOwned(groupNum, catalogue_.items)) {
        txtCoin->text = "Owned";
    } else {
        // Discount is printed as it stands, not subtracted: a Price of 500 and a Discount of 350
        // read as a struck-through 500 followed by 350.
        txtCoin->text = "<color=grey><s>" + std::to_string(group->Price) + "</s></color> - " +
                        std::to_string(group->Discount);
    }
    return true;
}

bool ShopItemPack::CreateEmotePack(std::int16_t emoteNum) {
    const economy::Item* entry = catalogue_.items.FindShown(emoteNum, lobby_.tables);
    // The kind is checked because GameID is about to be used as a position in the emote pack
    // table, where another kind's number would pick an unrelated record.
    if (entry == nullptr || entry->Type != economy::ItemType::EmotePack) {
        engine::Log("shop: no tile for emote pack {}", emoteNum);
        SetActive(false);
        return false;
    }
    // Relies on FindShown, which is handed the content tables, to return null for an item without
    // a record there.
    const economy::EmotePack& rec = *lobby_.tables.EmotePackAt(entry->GameID);
    // This is the catalogue id, which PopUp looks up again; GameID serves only to reach the
    // content record.
    itemID = entry->ID;
    txtTitle->text = rec.PackName;
    Banner(rec.Banner);
    Currency(entry->IsCoin);
    txtCoin->text = catalogue_.owned.IsOwned(entry->ID) ? "Owned" : std::to_string(entry->Price);
    return true;
}

bool ShopItemPack::CreateBoostPack(std::int16_t emoteNum) {
    const economy::Item* entry = catalogue_.items.FindShown(emoteNum, lobby_.tables);
    if (entry == nullptr || entry->Type != economy::ItemType::Chalice) {
        engine::Log("shop: no tile for chalice offer {}", emoteNum);
        SetActive(false);
        return false;
    }
    // The same reliance on FindShown as for emote packs, here for the boost table.
    const economy::Boost& rec = *lobby_.tables.BoostAt(entry->GameID);
    itemID = entry->ID;
    txtTitle->text = rec.PackName;
    Banner(rec.Banner);
    Currency(entry->IsCoin);
    // Chalices are spent, so an offer is never owned.
    txtCoin->text = std::to_string(entry->Price);
    return true;
}

bool ShopItemPack::CreateCoinItem(int coinNum) {
    const economy::Coin* bundle = lobby_.tables.CoinAt(coinNum);
    // A bundle of no coins, or one priced at zero or less, is refused like a missing one, so no
    // tile offers coins for nothing.
    if (bundle == nullptr || bundle->count <= 0 || bundle->price <= 0) {
        engine::Log("bank: no tile for coin bundle {}: not in the table or priced at nothing",
                    coinNum);
        SetActive(false);
        return false;
    }
    Bundle(coinNum, bundle->coinImg, bundle->count);
    // This also makes the icon visible, which PopUp reads as the mark of a coin bundle.
    Currency(false);  // coins are bought with gems
    txtCoin->text = std::to_string(bundle->price);
    return true;
}

bool ShopItemPack::CreateGemItem(int coinNum, const std::string& price) {
    const economy::Gem* bundle = lobby_.tables.GemAt(coinNum);
    // Only the count is checked, since the price comes from the caller as finished text and is
    // shown unchanged.
    if (bundle == nullptr || bundle->count <= 0) {
        engine::Log("bank: no tile for gem bundle {}: not in the table or of no gems", coinNum);
        SetActive(false);
        return false;
    }
    Bundle(coinNum, bundle->gemImg, bundle->count);
    // The hidden icon is also how PopUp knows a gem bundle; showing it again would send the tap to
    // LoadCoin.
    imgCoin->SetActive(false);  // the store's price carries its own currency
    txtCoin->text = price;
    txtCoin->position.x = 0;  // centred where no icon sits beside it
    return true;
}

void ShopItemPack::Bundle(int num, const std::string& picture, std::int32_t count) {
    itemID = static_cast<std::int16_t>(num);
    // PopUp tests packID before bank, so a number left from an earlier pack would open that pack
    // instead of the bundle.
    packID = kNoPack;
    bank = true;
    txtTitle->text = economy::GroupedCount(count);
    Banner(picture);
}

void ShopItemPack::PopUp() {
    if (product == nullptr) return;
    // The order of the tests matters. A bundle's itemID is a table position, so it must be dealt
    // with before the catalogue lookup: position 3 taken as catalogue id 3 could open an unrelated
    // item.
    if (packID != kNoPack) {
        product->LoadPack(packID);
        return;
    }
    if (bank) {
        // A coin bundle shows its price in gems; a gem bundle the store's.
        if (imgCoin->active())
            product->LoadCoin(itemID);
        else
            product->LoadGem(itemID);
        return;
    }
    // Looked up at the tap, not kept from the filling, so an id no longer in the catalogue does
    // nothing.
    const economy::Item* entry = catalogue_.items.Find(itemID);
    if (entry == nullptr) return;
    if (entry->Type == economy::ItemType::EmotePack)
        product->LoadEmote(itemID);
    else if (entry->Type == economy::ItemType::Chalice)
        product->LoadChalice(itemID);
}
