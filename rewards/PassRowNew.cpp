/*
 * Lays out one row of a pass screen once and refills it as often as needed. The constructor makes
 * the nodes and leaves the buy control hidden. Build then writes the sprites, texts and visibility
 * for one row number and track from the account's profile, and must run before the row shows a
 * level. BuyPassLevel works on the row number that Build stored. It changes nothing in the
 * profile, so a bought level shows up when Build runs again on new profile values.
 */
#include "rewards/PassRowNew.h"

#include "economy/tables/ContentTables.h"
#include "protocol/Shop.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/Navigator.h"
#include "session/ServerLink.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

namespace {
// The badge spans x from -475 to -365 around this line, which keeps it clear of the row's face,
// whose left edge is at -310.
constexpr float kTrackX = -420;
constexpr float kBadge = 110;
constexpr float kPicture = 200;
}  // namespace

PassRowNew::PassRowNew(std::string name, const LobbyContext& lobby)
    : ui::Image(std::move(name)), lobby_(lobby) {
    const auto& th = ui::theme();
    size = kCell;
    color = th.color.screenBackground;

    // The track runs through every row, so that the levels read as one line
    // from the first to the last; the badge sits on it.
    auto half = [&](const char* n, float y) {
        auto& t = Add<ui::Image>(n, kLockedUp);
        t.size = {24, kCell.y / 2};
        t.position = {kTrackX, y};
        return &t;
    };
    // Two halves of 120, centred 60 above and 60 below the middle, meet behind the badge and fill
    // the row's whole height of 240. Build can give them separate sprites.
    statusUp = half("statusUp", kCell.y / 4);
    statusDown = half("statusDown", -kCell.y / 4);
    auto& badge = ui::MakePanel(*this, "imgLevel", {kBadge, kBadge}, th.color.panelDark);
    badge.position = {kTrackX, 0};
    badge.cornerRadius = kBadge / 2;
    txtLevel = &ui::MakeText(badge, "txtLevel", th.font.row, {kBadge, kBadge});

    auto& face =
        ui::MakePanel(*this, "rowFace", {kCell.x - 200, kCell.y - 20}, th.color.rowBackground);
    face.position = {90, 0};
    productImage = &face.Add<ui::Image>("productImage");
    productImage->size = {kPicture, kPicture};
    productImage->position = {-270, 0};
    productImage->preserveAspect = true;
    productLocked = &face.Add<ui::Image>("productLocked");
    // The shade stands out 10 past the picture at the sides and 5 at the top and bottom, so no
    // edge of a locked reward shows.
    productLocked->size = {kPicture + 20, kPicture + 10};
    productLocked->position = productImage->position;
    productLocked->color = th.color.seatShade;
    productLocked->cornerRadius = th.radius.panel;
    auto& lock = productLocked->Add<ui::Image>("imgLock", "passLock");
    lock.size = {90, 90};
    lock.preserveAspect = true;

    txtState = &face.Add<services::LanguageLabel>("txtState", lobby.language, "IDS_PASSLOCKED",
                                                  th.font.caption);
    txtState->size = {260, 80};
    txtState->position = {-20, 0};

    imgClaimed = &face.Add<ui::Image>("imgClaimed", "passClaimed");
    imgClaimed->size = {100, 100};
    imgClaimed->position = {290, 0};
    imgClaimed->preserveAspect = true;

    // Takes the same place as the claimed mark. The two don't collide, because Build shows the
    // mark below the player's level and the button exactly at it.
    buyAble = &ui::MakeButton(face, "buyAble", {255, 0}, {250, 110});
    buyAble->AddListener([this] { BuyPassLevel(); });
    auto& gem = buyAble->Add<ui::Image>("imgGem", "iconGem");
    gem.size = {64, 64};
    gem.position = {-70, 0};
    gem.preserveAspect = true;
    txtBuyPrice = &ui::MakeText(*buyAble, "txtBuyPrice", th.font.buttonLarge, {130, 100}, {45, 0});
    buyAble->SetActive(false);
}

// Sets visibility both ways at each step, so a row that was locked, buyable or claimed before
// carries nothing over.
void PassRowNew::Build(std::uint8_t num, int type) {
    passNum = num;
    passType = type;
    const PlayerProfile& p = lobby_.account.profile;
    const bool cult = type == CultPass;
    const std::int32_t level = cult ? p.CultLevel : p.Level;

    const economy::Sprite* picture = nullptr;
    if (cult) {
        // An unknown season, or one with fewer pictures than rows, only costs the row its picture;
        // the level and its state are still shown.
        const economy::PassCultSeason* season = lobby_.tables.SeasonAt(p.CultSeason);
        if (season != nullptr && num < season->PassCult.size()) picture = &season->PassCult[num];
    } else {
        picture = lobby_.tables.PassLevelAt(num);
    }
    productImage->sprite = picture ? *picture : "";
    productImage->SetActive(picture != nullptr && !picture->empty());

    // Rows count from 0 and levels from 1: at level 3, rows 0 to 2 are unlocked and row 3,
    // labelled 4, is the first locked one.
    const bool unlocked = num < level;
    statusUp->sprite = unlocked ? unLockedUp : lockedUp;
    statusDown->sprite = unlocked ? unLockedDown : lockedDown;
    productLocked->SetActive(!unlocked);

    // Only the first locked cult level can be bought, one at a time.
    const bool buyable = cult && num == level;
    // At cult level 7 this is row 7, and 7 / 5 * 5 + 5 gives 10 gems.
    if (buyable) txtBuyPrice->text = std::to_string(CultLevelPrice(num));
    buyAble->SetActive(buyable);
    imgClaimed->SetActive(unlocked);
    txtState->SetKey(unlocked ? "IDS_PASSCLAIMED" : "IDS_PASSLOCKED");

    txtLevel->text = std::to_string(num + 1);
}

// FT_SHOP, SHOP_BUYCULTLEVEL: the server answers with the new cult pass state
// and the gems left.
void PassRowNew::BuyPassLevel() {
    // Exactly the price is enough: row 12 costs 15, so 14 gems bring the notice and 15 send the
    // request.
    if (lobby_.account.profile.Gem < CultLevelPrice(passNum)) {
        lobby_.navigator.Notice(lobby_.language.GetText("IDS_NOTENOUGHGEM"));
        return;
    }
    lobby_.link.SendLobby(protocol::Encode(protocol::shop::BuyCultLevelRequest{}));
    // Hidden at once so that a second tap can't send another purchase. Build brings the button
    // back if this row is still the first locked one.
    buyAble->SetActive(false);
}
