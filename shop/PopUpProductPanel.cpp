/*
 * Shows one product at a time in a shared pop-up and turns a tap on its button into a purchase. A
 * Load method looks the product up, records isPack and itemID, calls Begin to clear what the last
 * product left, fills in picture and price, and ends with Show. Begin resets bundle to None, so
 * the two bank loaders set it afterwards; the button reads it to choose between Buy and BuyCoin.
 * Those check price and balance and send a request to the lobby, except for gems, which go to the
 * Purchaser.
 */
#include "shop/PopUpProductPanel.h"

#include <cmath>
#include <numbers>
#include <string>

#include "economy/Bundles.h"
#include "economy/ItemGroupTable.h"
#include "economy/Items.h"
#include "economy/OwnedItems.h"
#include "economy/Purchaser.h"
#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "protocol/Shop.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/Navigator.h"
#include "session/ServerLink.h"
#include "session/Sounds.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

namespace shop = protocol::shop;

namespace {
constexpr ui::Vec2 kBox{900, 1120};
constexpr ui::Vec2 kPreview{760, 540};
constexpr float kPreviewY = 120;
}  // namespace

PopUpProductPanel::PopUpProductPanel(const LobbyContext& lobby, ShopCatalogue catalogue)
    : ui::Panel("popUpProductPanel", lobby.engine), lobby_(lobby), catalogue_(catalogue) {
    const auto& th = ui::theme();
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    box = &ui::MakePanel(*this, "box", kBox);
    box->cornerRadius = th.radius.popUp;

    // The rarity's look: a strip down each side and the preview's ground.
    auto side = [&](const char* name, float x) {
        auto& s = box->Add<ui::Image>(name);
        // The strips are 1040 high and centred 420 to either side of the middle, 30 in from the
        // box's edges at 450.
        s.size = {28, kBox.y - 80};
        s.position = {x, 0};
        s.cornerRadius = th.radius.plate;
        return &s;
    };
    LeftSide = side("LeftSide", -kBox.x / 2 + 30);
    RightSide = side("RightSide", kBox.x / 2 - 30);

    lbTitle = &ui::MakeText(*box, "lbTitle", th.font.popUpHeading, {600, 100}, {0, 480});

    BackGround = &box->Add<ui::Image>("BackGround");
    BackGround->size = kPreview;
    BackGround->position = {0, kPreviewY};
    BackGround->cornerRadius = th.radius.panel;
    auto picture = [&](const char* name) {
        auto& p = box->Add<ui::Image>(name);
        // The four pictures share one place, 700 by 480 on a ground of 760 by 540. A loader
        // switches on at most one of them, and Begin hides whichever the last product used.
        p.size = {kPreview.x - 60, kPreview.y - 60};
        p.position = {0, kPreviewY};
        p.preserveAspect = true;
        return &p;
    };
    Pack = picture("Pack");
    Frame = picture("Frame");
    imgItem = picture("imgItem");
    imgMask = picture("imgMask");

    lbName = &ui::MakeText(*box, "lbName", th.font.caption, {700, 80}, {0, -210});

    imgPrice = &box->Add<ui::Image>("imgPrice");
    imgPrice->size = {440, 100};
    imgPrice->position = {0, -310};
    imgPrice->color = th.color.rowBackground;
    imgPrice->cornerRadius = th.radius.plate;
    imgCoin = &imgPrice->Add<ui::Image>("imgCoin", "iconGem");
    imgCoin->anchor = {0, 0.5f};
    imgCoin->size = {64, 64};
    imgCoin->position = {60, 0};
    lbCoin = &ui::MakeText(*imgPrice, "lbCoin", th.font.caption, {300, 90}, {40, 0});

    btnBuy = &ui::MakeTextButton(*box, "btnBuy", "BUY", {0, -450}, {440, 120});
    // The label must be found under the name the factory gave it before it is renamed; afterwards
    // a search for "label" would miss it.
    lbBuy = btnBuy->FindAs<ui::Text>("label");
    lbBuy->SetName("lbBuy");
    // One button serves shop items and bank bundles alike, so the choice is made at the tap from
    // what was loaded last.
    btnBuy->AddListener([this] {
        if (bundle == Bundle::None)
            Buy();
        else
            BuyCoin();
    });

    // The corner works out at {360, 480}, level with the title.
    btnClose = &ui::MakeTextButton(*box, "btnClose", "X", {kBox.x / 2 - 90, kBox.y / 2 - 80},
                                   {110, 110}, th.buttonSmall);
    btnClose->AddListener([this] { Close(); });
    lobby.engine.SetBackLayer(*this, [this] { Close(); });
    // The pop-up starts hidden and appears when a loader reaches Show.
    SetActive(false);
}

bool PopUpProductPanel::BuyEnabled() const {
    return btnBuy->interactable;
}

// Returns the pop-up to a known state, since the previous product may have left a preview running,
// the button disabled or the ground hidden. Loaders call it once their lookups have succeeded and
// before they set anything of their own, because it clears the name and the bundle. `rarity` is an
// index into the theme's rarity colours; callers pass RarityLookIndex or 0.
void PopUpProductPanel::Begin(const char* title, int rarity) {
    StopAnimate();
    bundle = Bundle::None;
    btnBuy->interactable = true;
    lbTitle->text = title;
    lbName->text.clear();
    // imgMask is not in this list because StopAnimate has already hidden it.
    for (ui::Image* i : {Pack, Frame, imgItem}) i->SetActive(false);
    const ui::Color look = ui::theme().color.rarity[static_cast<std::size_t>(rarity)];
    LeftSide->color = look;
    RightSide->color = look;
    BackGround->color = look;
    BackGround->sprite.clear();
    BackGround->SetActive(true);
    imgCoin->SetActive(true);
}

void PopUpProductPanel::Currency(bool isCoin) {
    imgCoin->SetActive(true);
    imgCoin->sprite = isCoin ? "iconCoin" : "iconGem";
}

// Must come after Currency and after the price text: for an owned product it hides the icon and
// empties the price, and a later Currency call would bring the icon back.
void PopUpProductPanel::Plate(bool owned) {
    btnBuy->interactable = !owned;
    if (owned) {
        lbBuy->text = "Owned";
        plate = "imgOwned";
        imgCoin->SetActive(false);
        lbCoin->text.clear();
    } else {
        lbBuy->text = "BUY";
        plate = "imgAmount";
    }
}

void PopUpProductPanel::Show() {
    SetActive(true);
    SetAsLastSibling();
}

void PopUpProductPanel::LoadProduct(std::int16_t itemNum) {
    const auto& tables = lobby_.tables;
    // The lookup comes before any change, so an unknown number leaves the pop-up, and whatever it
    // was showing, as it was. The other loaders keep the same order.
    const economy::Item* entry = catalogue_.items.FindShown(itemNum, tables);
    if (entry == nullptr) {
        engine::Log("shop: no product {} to show", itemNum);
        return;
    }
    isPack = false;
    itemID = itemNum;
    // The title stays empty here because it depends on the item type and is set in the switch.
    Begin("", economy::RarityLookIndex(entry->Rank));
    switch (entry->Type) {
        case economy::ItemType::Background: {
            // Backgrounds and frames both take their row from the frame table: a background uses
            // its FrameBack picture, a frame its FrameOut.
            const economy::Frame& f = *tables.FrameAt(entry->GameID);
            lbTitle->text = "BACKGROUND";
            BackGround->sprite = f.FrameBack;
            // The ground now carries the picture, so it gives up the rarity colour, which stays on
            // the side strips alone.
            BackGround->color = ui::theme().color.popUpBase;
            lbName->text = f.FrameName;
            break;
        }
        case economy::ItemType::Frame: {
            const economy::Frame& f = *tables.FrameAt(entry->GameID);
            lbTitle->text = "FRAME";
            Frame->sprite = f.FrameOut;
            Frame->SetActive(true);
            BackGround->SetActive(false);
            lbName->text = f.FrameName;
            break;
        }
        case economy::ItemType::Mask: {
            const economy::Mask& m = *tables.MaskAt(entry->GameID);
            lbTitle->text = "MASK";
            lbName->text = m.MaskName;
            imgMask->sprite = m.Texture;
            // Begin hid the mask picture; StartPreview is what shows it again.
            StartPreview();
            break;
        }
        case economy::ItemType::Tomb: {
            const economy::Tomb& t = *tables.TombAt(entry->GameID);
            lbTitle->text = "TOMB";
            imgItem->sprite = t.Texture;
            imgItem->SetActive(true);
            lbName->text = t.TombName;
            break;
        }
        default:
            lbName->text = "W.I.P";
            break;
    }
    Currency(entry->IsCoin);
    lbCoin->text = std::to_string(entry->Price);
    Plate(catalogue_.owned.IsOwned(entry->ID));
    // The pass checks follow Plate because they override it: such an item cannot be bought here
    // whether or not it is owned. With both flags set the second block wins, so season 3 gives
    // "Pass 3" and "imgOwnedCP3".
    if (entry->InLevelPass) {
        lbBuy->text = "Level";
        imgCoin->SetActive(false);
        btnBuy->interactable = false;
        lbCoin->text.clear();
        plate = "imgOwnedLevel";
    }
    if (entry->InCultPass) {
        lbBuy->text = "Pass " + std::to_string(entry->Season);
        imgCoin->SetActive(false);
        btnBuy->interactable = false;
        lbCoin->text.clear();
        plate = "imgOwnedCP" + std::to_string(entry->Season);
    }
    Show();
}

void PopUpProductPanel::LoadPack(std::uint8_t packID) {
    const economy::ItemGroup* group = catalogue_.groups.Find(packID);
    const economy::Pack* rec = lobby_.tables.PackByID(packID);
    if (group == nullptr || rec == nullptr) {
        engine::Log("shop: no pack {} to show", packID);
        return;
    }
    isPack = true;
    itemID = packID;
    Begin("PACK", 0);
    BackGround->SetActive(false);
    Pack->sprite = rec->Texture;
    Pack->SetActive(true);
    Currency(false);
    // The group's Discount is the amount charged for the pack, in gems; Buy compares the balance
    // with the same field.
    lbCoin->text = std::to_string(group->Discount);
    Plate(catalogue_.owned.IsPackOwned(packID, catalogue_.items));
    Show();
}

void PopUpProductPanel::LoadEmote(std::int16_t packID) {
    const economy::Item* entry = catalogue_.items.FindShown(packID, lobby_.tables);
    if (entry == nullptr || entry->Type != economy::ItemType::EmotePack) {
        engine::Log("shop: no emote pack {} to show", packID);
        return;
    }
    // An emote pack is sold as a single item, so isPack stays false and Buy sends a BuyItemRequest
    // rather than a BuyPackRequest.
    isPack = false;
    itemID = packID;
    Begin("EMOTE", economy::RarityLookIndex(entry->Rank));
    Pack->sprite = lobby_.tables.EmotePackAt(entry->GameID)->Texture;
    Pack->SetActive(true);
    Currency(entry->IsCoin);
    lbCoin->text = std::to_string(entry->Price);
    Plate(catalogue_.owned.IsOwned(entry->ID));
    Show();
}

void PopUpProductPanel::LoadChalice(std::int16_t packID) {
    const economy::Item* entry = catalogue_.items.FindShown(packID, lobby_.tables);
    if (entry == nullptr || entry->Type != economy::ItemType::Chalice) {
        engine::Log("shop: no chalice offer {} to show", packID);
        return;
    }
    isPack = false;
    itemID = packID;
    Begin("CHALICE", economy::RarityLookIndex(entry->Rank));
    Pack->sprite = lobby_.tables.BoostAt(entry->GameID)->Texture;
    Pack->SetActive(true);
    Currency(entry->IsCoin);
    lbCoin->text = std::to_string(entry->Price);
    Plate(false);  // chalices are spent: always for sale
    Show();
}

void PopUpProductPanel::LoadCoin(std::int16_t itemNum) {
    const economy::Coin* rec = lobby_.tables.CoinAt(itemNum);
    if (rec == nullptr || rec->count <= 0) {
        engine::Log("bank: no coin bundle {} to show", itemNum);
        return;
    }
    isPack = false;
    itemID = itemNum;
    Begin("COIN", 0);
    // Set after Begin, which resets it. Left at None, the tap would run Buy and look up this
    // position in the coin table as if it were a shop item.
    bundle = Bundle::Coin;
    BackGround->sprite = rec->coinImgPopUp;
    BackGround->color = ui::theme().color.popUpBase;
    lbName->text = economy::GroupedCount(rec->count);
    Currency(false);  // paid in gems
    lbCoin->text = std::to_string(rec->price);
    lbBuy->text = "BUY";
    plate = "imgAmount";
    // The button stays live with too few gems: its tap says why nothing is bought.
    Show();
}

void PopUpProductPanel::LoadGem(std::int16_t itemNum) {
    // Without a purchaser there is no offer, which ends in the same log line and return as a
    // bundle the store does not sell.
    const auto offered = purchaser ? purchaser->Offered(itemNum) : std::nullopt;
    const economy::Gem* rec = lobby_.tables.GemAt(itemNum);
    if (rec == nullptr || !offered) {
        engine::Log("bank: no gem bundle {} to show: not in the table or not for sale", itemNum);
        return;
    }
    isPack = false;
    itemID = itemNum;
    Begin("GEM", 0);
    bundle = Bundle::Gem;
    BackGround->sprite = rec->gemImgPopUp;
    BackGround->color = ui::theme().color.popUpBase;
    lbName->text = economy::GroupedCount(rec->count);
    imgCoin->SetActive(false);  // the store's price carries its currency
    lbCoin->text = offered->price;
    lbBuy->text = "BUY";
    plate = "imgAmount";
    Show();
}

void PopUpProductPanel::BuyCoin() {
    // The button's state is checked here as well, so a direct call on a disabled button also buys
    // nothing.
    if (!btnBuy->interactable) return;
    if (bundle == Bundle::Gem) {
        // The store's sheet comes over the pop-up; the purchase is the
        // Purchaser's from here.
        if (purchaser) purchaser->BuyProductID(purchaser->ProductIdOf(itemID));
        // The pop-up stays open on this path, unlike the coin path below, which hides it once the
        // request is sent.
        return;
    }
    if (bundle != Bundle::Coin) return;
    const economy::Coin* rec = lobby_.tables.CoinAt(itemID);
    if (rec == nullptr || rec->price <= 0 || rec->count <= 0) {
        engine::Log("bank: coin bundle {} not bought: not in the table or priced at nothing",
                    itemID);
        return;
    }
    // A balance equal to the price is enough: 100 gems buy a bundle priced at 100, while 99 bring
    // the notice and leave the pop-up open.
    if (lobby_.account.profile.Gem < rec->price) {
        lobby_.navigator.Notice(lobby_.language.GetText("IDS_NOTENOUGHGEM"));
        return;
    }
    lobby_.link.SendLobby(protocol::Encode(shop::BuyCoinRequest{.value = itemID}));
    SetActive(false);
    // The sound marks the sending, not an answer; the balance in the profile is not changed here.
    lobby_.sounds.PlayOneShot(audioEarnCoin);
}

void PopUpProductPanel::Buy() {
    if (!btnBuy->interactable) return;
    const PlayerProfile& p = lobby_.account.profile;
    auto notice = [this](const char* key) {
        lobby_.navigator.Notice(lobby_.language.GetText(key));
    };
    FTServerCore::FPacket request;
    std::string sound;
    if (isPack) {
        const economy::ItemGroup* group = catalogue_.groups.Find(itemID);
        if (group == nullptr || group->Discount <= 0) {
            engine::Log("shop: pack {} not bought: no price to pay", itemID);
            return;
        }
        // The notice lambda returns nothing, so it can be returned directly: the player sees the
        // message, no request goes out and the pop-up stays open.
        if (p.Gem < group->Discount) return notice("IDS_NOTENOUGHGEM");
        request = protocol::Encode(shop::BuyPackRequest{.value = itemID});
        sound = audioSpendGem;
    } else {
        StopAnimate();
        // The item is looked up again at the tap, so the price and InShop are those the table
        // holds now, not those it held when the pop-up was loaded.
        const economy::Item* entry = catalogue_.items.Find(itemID);
        if (entry == nullptr || !entry->InShop) return;
        if (entry->Price <= 0) {
            // A price the server should never send: nothing is asked for it.
            engine::Log("shop: item {} not bought: price {} is no price", itemID, entry->Price);
            return;
        }
        // The same flag chose the icon in Currency, so the balance checked is the one whose icon
        // was shown.
        if (entry->IsCoin) {
            if (p.Coin < entry->Price) return notice("IDS_NOTENOUGHCOIN");
            sound = audioSpendCoin;
        } else {
            if (p.Gem < entry->Price) return notice("IDS_NOTENOUGHGEM");
            sound = audioSpendGem;
        }
        request = protocol::Encode(shop::BuyItemRequest{.value = itemID});
    }
    // Reached only when every check above has passed; each refusal returns before it with nothing
    // sent.
    lobby_.link.SendLobby(request);
    SetActive(false);
    lobby_.sounds.PlayOneShot(sound);
}

// Expects no sequence to be running, which Begin ensures through StopAnimate. A second start
// without it would replace the handle in turn_ while the first sequence still wrote to the mask.
void PopUpProductPanel::StartPreview() {
    imgMask->SetActive(true);
    imgMask->scale = {1, 1};
    previewAngle = 0;
    // The model turns to 45 degrees, to -45 and back, at a constant speed,
    // after a second's rest; the picture narrows as a turned face would.
    auto& tweens = engine().tweens();
    auto turnTo = [this, &tweens](double from, double to, double seconds) {
        return tweens
            .Value(from, to, seconds,
                   [this](double deg) {
                       previewAngle = static_cast<float>(deg);
                       // The cosine gives a width of 1 face on and about 0.71 at 45 degrees. It is
                       // the same for -45, so both turns look equally narrow; previewAngle keeps
                       // the sign.
                       imgMask->scale.x =
                           static_cast<float>(std::cos(deg * std::numbers::pi / 180.0));
                   })
            ->SetEase(engine::Ease::Linear);
    };
    // The speed is 22.5 degrees a second throughout: 45 degrees in 2 seconds, 90 in 4, 45 in 2.
    // With the rest, a round lasts 9 seconds and ends at the angle it began with, so the repeat
    // shows no jump.
    auto seq = tweens.NewSequence();
    seq->AppendInterval(1.0);
    seq->Append(turnTo(0, 45, 2.0));
    seq->Append(turnTo(45, -45, 4.0));
    seq->Append(turnTo(-45, 0, 2.0));
    seq->SetLoops(-1);
    // The handle is kept so that StopAnimate can end the sequence, which repeats and has no end of
    // its own.
    turn_ = Own(engine::TweenPtr(seq));
}

// The sequence is killed before the scale and angle are reset, since a further step of it would
// overwrite them. With no sequence running this still hides the mask, which Begin relies on for
// every kind of product.
void PopUpProductPanel::StopAnimate() {
    if (turn_) turn_->Kill();
    turn_.reset();
    imgMask->SetActive(false);
    imgMask->scale = {1, 1};
    previewAngle = 0;
}

// Also ends the preview, which hiding alone would not do. Buy can hide the panel directly because
// it has already stopped the preview for items, and packs never start one.
void PopUpProductPanel::Close() {
    StopAnimate();
    SetActive(false);
}
