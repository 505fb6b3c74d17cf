/*
 * Draws a grid tile for one item, one emote or one bank bundle, and decides what a tap on it does.
 * The constructor fixes the screen the tile belongs to and lays out its parts; a Create method
 * then fills them, or hides the tile and returns false. The screen selects the tap's action: the
 * shop and the bank open the product pop-up, while the profile equips the item or toggles the
 * emote. Equipping only sends a request and waits for the server, but an emote change goes
 * straight into the account's bar and is saved at once.
 */
#include "shop/ShopItemRegular.h"

#include <string>

#include "economy/Bundles.h"
#include "economy/Items.h"
#include "economy/OwnedItems.h"
#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "protocol/Lobby.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/EmoteBar.h"
#include "session/LobbyViews.h"
#include "session/ServerLink.h"
#include "shop/PopUpProductPanel.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

namespace {

// Indexed by the same badge index as the theme's rarity colours, so the order here must stay in
// step with both the colours and RarityBadgeIndex.
constexpr const char* kRarityKeys[] = {"IDS_RARITYCOMMON", "IDS_RARITYRARE", "IDS_RARITYEPIC",
                                       "IDS_RARITYLEGENDARY", "IDS_RARITYMYTHIC"};
constexpr float kBadgeHeight = 56;
constexpr float kPriceHeight = 80;

// The slot of the player profile that says which item of a kind is worn.
const std::uint8_t* EquippedSlot(const PlayerProfile& p, char16_t kind) {
    // The result points into the profile itself, so it shows the current value and must not
    // outlive the profile. Null means the kind is not worn in a slot, as with emote packs.
    switch (kind) {
        case economy::ItemType::Background:
            return &p.LastBG;
        case economy::ItemType::Frame:
            return &p.LastFrame;
        case economy::ItemType::Mask:
            return &p.LastMask;
        case economy::ItemType::Tomb:
            return &p.LastTomb;
        default:
            return nullptr;
    }
}

}  // namespace

ShopItemRegular::ShopItemRegular(std::string name, const LobbyContext& lobby,
                                 ShopCatalogue catalogue, TileScreen screen, ui::Vec2 cell)
    : ui::Button(std::move(name)), lobby_(lobby), catalogue_(catalogue), screen_(screen) {
    const auto& th = ui::theme();
    size = cell;
    color = th.color.rowBackground;
    cornerRadius = th.radius.panel;

    imgItem = &Add<ui::Image>("imgItem");
    imgItem->preserveAspect = true;
    // The picture gets what the badge, the price plate and the gaps leave: a cell 400 high gives
    // 400 - 56 - 80 - 60 = 204. Moving it up by (80 - 56) / 2 = 12 keeps the gaps above and below
    // equal at 20.
    imgItem->size = {cell.x - 40, cell.y - kBadgeHeight - kPriceHeight - 60};
    imgItem->position = {0, (kPriceHeight - kBadgeHeight) / 2};

    imgRank = &Add<ui::Image>("imgRank");
    imgRank->anchor = {0.5f, 1};
    imgRank->size = {cell.x - 20, kBadgeHeight};
    imgRank->position = {0, -10 - kBadgeHeight / 2};
    imgRank->cornerRadius = th.radius.plate;
    txtRank = &imgRank->Add<services::LanguageLabel>("txtRank", lobby.language, "", th.font.detail);
    txtRank->stretch = true;

    // This plate has the same place and size as the rarity plate, so only one of them may show:
    // CreateItem hides this one and Bundle hides the other.
    imgCount = &Add<ui::Image>("imgCount");
    imgCount->anchor = {0.5f, 1};
    imgCount->size = {cell.x - 20, kBadgeHeight};
    imgCount->position = {0, -10 - kBadgeHeight / 2};
    imgCount->color = th.color.panelDark;
    imgCount->cornerRadius = th.radius.plate;
    txtCount = &imgCount->Add<ui::Text>("txtCount", "", th.font.detail);
    txtCount->stretch = true;
    imgCount->SetActive(false);

    auto& plate = Add<ui::Image>("imgPrice");
    plate.anchor = {0.5f, 0};
    plate.size = {cell.x - 20, kPriceHeight};
    plate.position = {0, 10 + kPriceHeight / 2};
    plate.color = th.color.pricePlate;
    plate.cornerRadius = th.radius.plate;
    imgCoin = &plate.Add<ui::Image>("imgCoin", "iconCoin");
    imgCoin->anchor = {0, 0.5f};
    imgCoin->size = {56, 56};
    imgCoin->position = {44, 0};
    txtCoin = &plate.Add<ui::Text>("txtCoin", "", th.font.small);
    txtCoin->size = {cell.x - 110, kPriceHeight};
    txtCoin->position = {30, 0};

    imgOwned = &Add<ui::Image>("imgOwned", "imgVoteTic");
    imgOwned->anchor = {1, 1};
    imgOwned->size = {80, 80};
    imgOwned->position = {-50, -kBadgeHeight - 60};
    imgOwned->preserveAspect = true;
    imgOwned->SetActive(false);

    AddListener([this] { PopUp(); });
}

bool ShopItemRegular::CreateItem(std::int16_t itemNum, int emoteNum) {
    const auto& tables = lobby_.tables;
    // emoteNum counts only for an emote pack, where it picks one emote; such a tile is then known
    // by itemID and emoteNumSub together. The table lookups below use their results unchecked,
    // relying on FindShown to reject items without content.
    const economy::Item* entry = catalogue_.items.FindShown(itemNum, tables);
    if (entry == nullptr) {
        engine::Log("shop: no tile for item {}: not in the catalogue or the content", itemNum);
        SetActive(false);
        return false;
    }
    const PlayerProfile& prof = lobby_.account.profile;
    itemID = entry->ID;
    imgCount->SetActive(false);
    bool equipped = false;
    std::string picture;
    switch (entry->Type) {
        case economy::ItemType::Background:
            // Backgrounds and frames share one table and differ only in which picture of the
            // record they use.
            picture = tables.FrameAt(entry->GameID)->FrameBack;
            break;
        case economy::ItemType::Frame:
            picture = tables.FrameAt(entry->GameID)->FrameOut;
            break;
        case economy::ItemType::Mask:
            picture = tables.MaskAt(entry->GameID)->Texture;
            break;
        case economy::ItemType::Tomb:
            picture = tables.TombAt(entry->GameID)->Texture;
            break;
        case economy::ItemType::EmotePack: {
            const economy::Emote* e = tables.EmoteAt(entry->GameID, emoteNum);
            // The number must fit the 8-bit emoteNumSub: 256 would be stored as 0 and make a later
            // tap toggle another emote.
            if (e == nullptr || emoteNum < 0 || emoteNum > 255) {
                engine::Log("shop: no emote {} in the pack of item {}", emoteNum, itemNum);
                SetActive(false);
                return false;
            }
            picture = e->EmoteImg;
            emoteNumSub = static_cast<std::uint8_t>(emoteNum);
            // The bar stores the pack's GameID, not its catalogue id, so that is what is compared
            // here.
            for (const EmoteBarSlot& s : lobby_.account.emotesInGame)
                equipped = equipped || (s.pack == entry->GameID && s.emote == emoteNum);
            break;
        }
        default:
            break;
    }
    // An emote pack has no slot and skips this step, so the result found in the bar stands.
    if (const std::uint8_t* slot = EquippedSlot(prof, entry->Type)) {
        // On the shop the worn item looks like any other: there it is for sale.
        equipped = *slot == entry->GameID && screen_ != TileScreen::Shop;
    }
    color = equipped ? kEquipped : ui::theme().color.rowBackground;
    imgItem->sprite = picture;

    const auto badge = economy::RarityBadgeIndex(entry->Rank);
    imgRank->SetActive(badge.has_value());
    if (badge) {
        imgRank->color = ui::theme().color.rarity[static_cast<std::size_t>(*badge)];
        // The constructor created txtRank as a LanguageLabel, which this cast depends on.
        static_cast<services::LanguageLabel*>(txtRank)->SetKey(
            kRarityKeys[static_cast<std::size_t>(*badge)]);
    }

    // This sets the ordinary look first. The pass branches below overwrite the marker, icon and
    // text, so a pass item shows its pass even when it is already owned.
    const bool owned = catalogue_.owned.IsOwned(entry->ID);
    imgOwned->sprite = "imgVoteTic";
    imgOwned->SetActive(owned);
    txtCoin->text = owned ? "Owned" : std::to_string(entry->Price);
    // An item whose rank has no badge shows its price without a currency icon.
    imgCoin->SetActive(badge.has_value());
    imgCoin->sprite = entry->IsCoin ? "iconCoin" : "iconGem";

    // A pass item is earned, never bought: its badge takes the price's place.
    // The cult pass comes second, so its badge wins when both are set.
    if (entry->InLevelPass) {
        imgOwned->SetActive(true);
        imgOwned->sprite = "iconExp";
        imgCoin->SetActive(false);
        txtCoin->text = lobby_.language.GetText("IDS_LEVELPASS");
    }
    if (entry->InCultPass) {
        // Only the logo needs the season's record; the number in the text comes from the item, so
        // it appears even when the season is not in the tables.
        const economy::PassCultSeason* season = tables.SeasonAt(entry->Season);
        imgOwned->SetActive(true);
        imgOwned->sprite = season ? season->MainLogo : "";
        imgCoin->SetActive(false);
        txtCoin->text =
            lobby_.language.GetText("IDS_CULTPASS") + " " + std::to_string(entry->Season);
    }
    return true;
}

bool ShopItemRegular::CreateCoinItem(int num) {
    const economy::Coin* bundle = lobby_.tables.CoinAt(num);
    if (bundle == nullptr || bundle->count <= 0 || bundle->price <= 0) {
        engine::Log("bank: no tile for coin bundle {}: not in the table or priced at nothing", num);
        SetActive(false);
        return false;
    }
    Bundle(num, bundle->coinImg, bundle->count);
    // The icon and the text's place are set again because the tile may have held a gem bundle,
    // which hides the one and moves the other to 0. PopUp also needs the icon visible to choose
    // LoadCoin.
    imgCoin->SetActive(true);
    imgCoin->sprite = "iconGem";  // coins are bought with gems
    txtCoin->text = std::to_string(bundle->price);
    txtCoin->position.x = 30;
    return true;
}

bool ShopItemRegular::CreateGemItem(int num, const std::string& price) {
    const economy::Gem* bundle = lobby_.tables.GemAt(num);
    if (bundle == nullptr || bundle->count <= 0) {
        engine::Log("bank: no tile for gem bundle {}: not in the table or of no gems", num);
        SetActive(false);
        return false;
    }
    Bundle(num, bundle->gemImg, bundle->count);
    // Hiding the icon also steers PopUp to LoadGem.
    imgCoin->SetActive(false);  // the store's price carries its own currency
    txtCoin->text = price;
    txtCoin->position.x = 0;  // centred where no icon sits beside it
    return true;
}

void ShopItemRegular::Bundle(int num, const std::string& picture, std::int32_t count) {
    // From here itemID is a position in the coin or gem table, which only the Bank branch of PopUp
    // reads that way. The lines after it clear what CreateItem may have left: the equipped colour,
    // the rarity plate and the owned marker.
    itemID = static_cast<std::int16_t>(num);
    color = ui::theme().color.rowBackground;
    imgItem->sprite = picture;
    imgRank->SetActive(false);
    imgOwned->SetActive(false);
    imgCount->SetActive(true);
    txtCount->text = economy::GroupedCount(count);
}

void ShopItemRegular::PopUp() {
    // The profile branch works without a pop-up; the other two do nothing until product is set.
    switch (screen_) {
        case TileScreen::Profile: {
            const economy::Item* entry = catalogue_.items.Find(itemID);
            if (entry == nullptr) return;
            if (entry->Type == economy::ItemType::EmotePack)
                ToggleEmote();
            else
                Equip();
            return;
        }
        case TileScreen::Shop:
            if (product == nullptr) return;
            // No Create method here sets isChalice, so it must be set on a chalice tile before the
            // tap.
            if (isChalice)
                product->LoadChalice(itemID);
            else
                product->LoadProduct(itemID);
            return;
        case TileScreen::Bank:
            // A coin bundle shows its price in gems; a gem bundle the store's.
            if (product == nullptr) return;
            if (imgCoin->active())
                product->LoadCoin(itemID);
            else
                product->LoadGem(itemID);
            return;
    }
}

void ShopItemRegular::Equip() {
    const economy::Item* entry = catalogue_.items.Find(itemID);
    // A tap on the item already worn sends nothing, so a second tap does not take it off, unlike
    // an emote.
    const std::uint8_t* slot = entry ? EquippedSlot(lobby_.account.profile, entry->Type) : nullptr;
    // The slot changes only when the server's answer arrives.
    if (slot == nullptr || *slot == entry->GameID) return;
    // The request carries the catalogue id, although the slot holds a GameID. The tile's colour is
    // left alone, so the new look appears only when CreateItem runs again after the answer.
    lobby_.link.SendLobby(protocol::Encode(protocol::lobby::ItemSelectRequest{.itemId = itemID}));
}

void ShopItemRegular::ToggleEmote() {
    const economy::Item* entry = catalogue_.items.Find(itemID);
    if (entry == nullptr) return;
    // A reference, so the edits below change the account's own bar.
    EmoteBar& bar = lobby_.account.emotesInGame;
    const EmoteBarSlot mine{entry->GameID, emoteNumSub};
    EmoteBarSlot* free = nullptr;
    bool changed = false;
    for (EmoteBarSlot& s : bar) {
        // The first gap is only remembered, because the emote may sit in a later slot. With an
        // empty first slot and this emote in the third, filling the gap at once would put it in
        // the bar twice; instead the third is cleared and the loop ends.
        if (s.Empty() && free == nullptr) free = &s;
        if (s == mine) {
            s = EmoteBarSlot{};
            color = ui::theme().color.rowBackground;
            changed = true;
            break;
        }
    }
    // Testing changed keeps an emote just taken out from going straight back into an earlier gap.
    if (!changed && free != nullptr) {
        *free = mine;
        color = kEquipped;
        changed = true;
    }
    if (!changed) return;  // every slot is taken
    // Saved under the player's GameID, after the bar has its final content. A tap that changed
    // nothing has already returned, so it neither saves nor raises the reload count.
    SaveEmoteBar(lobby_.engine.prefs(), lobby_.account.profile.GameID, bar);
    ++lobby_.views.profile.emoteRowReloads;
}
