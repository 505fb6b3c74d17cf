/*
 * Builds the two level-up pop-ups and steps the player through gained levels one at a time. Both
 * take their target from the account profile in the lobby context, so the new profile must be
 * stored before they are opened. LoadLevel fills in the labels, picture and sound for one level,
 * and Claim hides the pop-up and calls LoadLevel again while the profile is still ahead. Only the
 * player-level pop-up has a bar and keeps its progress in the preferences, which ShowGainedSince
 * compares with the profile.
 */
#include "session/PopUpLevelUpPanel.h"

#include <algorithm>

#include "economy/tables/ContentTables.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/Sounds.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

// Divides in double, which holds both integers exactly, and clamps: 150 of 200 gives 0.75, 250 of
// 200 gives 1, and a negative exp gives 0.
float LevelFill(std::int32_t exp, std::int32_t levelExp) {
    if (levelExp <= 0) return 0.0f;
    return std::clamp(static_cast<float>(static_cast<double>(exp) / levelExp), 0.0f, 1.0f);
}

namespace {

ui::Image& Box(ui::Panel& p) {
    ui::AddPopUpBackdrop(p, ui::theme().popUp.dim);
    return ui::MakePanel(p, "box", ui::theme().popUp.boxTall);
}

ui::Button& ClaimButton(ui::Image& box, services::LanguageManager& lang) {
    return ui::MakeButton(box, "btnClaim", lang, "IDS_CLAIM", {0, -380}, {420, 130});
}

}  // namespace

PopUpLevelUpPanel::PopUpLevelUpPanel(const LobbyContext& lobby)
    : ui::Panel("popUpLevelUpPanel", lobby.engine), lobby_(lobby) {
    auto& box = Box(*this);
    box.Add<services::LanguageLabel>("txtTitle", lobby.language, "IDS_LEVELUP",
                                     ui::theme().font.popUpHeading)
        .size = {820, 100};
    box.Find("txtTitle")->position = {0, 400};
    txtLevel = &box.Add<ui::Text>("txtLevel", "", ui::theme().font.levelNumber);
    txtLevel->size = {400, 160};
    txtLevel->position = {0, 250};
    imgReward = &box.Add<ui::Image>("imgReward");
    imgReward->size = {300, 300};
    imgReward->position = {0, 20};
    imgReward->preserveAspect = true;
    imgReward->SetActive(false);  // until a level with a picture is loaded
    txtLevelOld = &box.Add<ui::Text>("txtLevelOld", "", ui::theme().font.body);
    txtLevelOld->size = {120, 60};
    txtLevelOld->position = {-380, -200};
    txtLevelNew = &box.Add<ui::Text>("txtLevelNew", "", ui::theme().font.body);
    txtLevelNew->size = {120, 60};
    txtLevelNew->position = {380, -200};
    auto& barBack = box.Add<ui::Image>("barBack");
    barBack.size = {600, 40};
    barBack.position = {0, -200};
    barBack.color = ui::theme().color.barTrack;
    // A stretched child of the track, so the fill takes the track's size and only fillAmount
    // changes.
    sliderLevel = &barBack.Add<ui::Image>("sliderLevel");
    sliderLevel->stretch = true;
    sliderLevel->color = ui::theme().color.barLevel;
    sliderLevel->fillMethod = ui::FillMethod::Horizontal;
    sliderLevel->fillAmount = 0;
    btnClaim = &ClaimButton(box, lobby.language);
    btnClaim->AddListener([this] { Claim(); });
    // The back key claims as the button does, so leaving this way still brings up the next gained
    // level.
    lobby.engine.SetBackLayer(*this, [this] { Claim(); });
}

void PopUpLevelUpPanel::LoadLevel(std::int32_t level, std::int32_t exp, std::int32_t levelExp) {
    const PlayerProfile& p = lobby_.account.profile;
    Level = level + 1;  // callers pass a level below the profile's, so this cannot overflow
    txtLevelOld->text = std::to_string(level);
    txtLevelNew->text = std::to_string(Level);
    txtLevel->text = std::to_string(Level);

    // The previous level's fill may still be running after a quick claim; left alive, it would go
    // on moving the bar away from the start value set next.
    if (fill_) fill_->Kill();
    sliderLevel->fillAmount = LevelFill(exp, levelExp);
    // Only the last level stops at the profile's share; one passed on the way fills up. From 3 to
    // 5, the pop-up for 4 runs to full, then the one for 5 runs from empty to Exp / LevelExp.
    const float to = Level == p.Level ? LevelFill(p.Exp, p.LevelExp) : 1.0f;
    fill_ = Own(engine().tweens().Fill(*sliderLevel, to, 1.0));

    const economy::Sprite* reward = lobby_.tables.PassLevelAt(Level - 1);
    imgReward->sprite = reward ? *reward : "";
    imgReward->SetActive(reward != nullptr);

    SetActive(true);
    lobby_.sounds.PlayOneShot(audioLevelUp);

    auto& prefs = engine().prefs();
    // Stored on showing, not on claiming, and only ever upwards, so opening a lower level cannot
    // make later ones appear again.
    if (Level > LastShown()) {
        prefs.SetInt(ShownKey(), Level);
        prefs.Save();
    }
}

std::string PopUpLevelUpPanel::ShownKey() const {
    std::string id, hash;
    lobby_.account.LoadID(id, hash);
    return "LevelShown_" + id;
}

std::int32_t PopUpLevelUpPanel::LastShown() const {
    const int shown = engine().prefs().GetInt(ShownKey(), -1);
    return shown < 0 ? -1 : shown;
}

// Opens only the first missed level; Claim brings the rest. With 3 stored and a profile at 5, this
// shows 4 and the claim shows 5.
void PopUpLevelUpPanel::ShowGainedSince(std::int32_t beforeLevel, std::int32_t beforeExp,
                                        std::int32_t beforeLevelExp) {
    const std::int32_t level = lobby_.account.profile.Level;
    const std::int32_t shown = LastShown();
    if (shown < 0) {
        // Not every level of the account's past: only those gained from now on.
        auto& prefs = engine().prefs();
        prefs.SetInt(ShownKey(), level);
        prefs.Save();
        return;
    }
    if (level <= shown) return;
    // The bar starts where the player last saw it when this client saw it.
    if (beforeLevel == shown)
        LoadLevel(shown, beforeExp, beforeLevelExp);
    else
        LoadLevel(shown, 0, 1);
}

// Reads the profile's level at each claim, so a level gained while the pop-up was open is shown
// too.
void PopUpLevelUpPanel::Claim() {
    SetActive(false);
    if (Level < lobby_.account.profile.Level) LoadLevel(Level, 0, 1);
}

PopUpCultLevelUpPanel::PopUpCultLevelUpPanel(const LobbyContext& lobby)
    : ui::Panel("popUpCultLevelUpPanel", lobby.engine), lobby_(lobby) {
    auto& box = Box(*this);
    box.Add<services::LanguageLabel>("txtTitle", lobby.language, "IDS_CULTPASS",
                                     ui::theme().font.popUpHeading)
        .size = {820, 100};
    box.Find("txtTitle")->position = {0, 400};
    txtLevel = &box.Add<ui::Text>("txtLevel", "", ui::theme().font.levelNumber);
    txtLevel->size = {400, 160};
    txtLevel->position = {0, 250};
    imgReward = &box.Add<ui::Image>("imgReward");
    imgReward->size = {360, 360};
    imgReward->position = {0, -20};
    imgReward->preserveAspect = true;
    imgReward->SetActive(false);  // until a level with a picture is loaded
    btnClaim = &ClaimButton(box, lobby.language);
    btnClaim->AddListener([this] { Claim(); });
    lobby.engine.SetBackLayer(*this, [this] { Claim(); });
}

void PopUpCultLevelUpPanel::LoadLevel(std::int32_t level) {
    Level = level + 1;
    txtLevel->text = std::to_string(Level);
    // The reward of this level in the current season; a season or level the
    // content does not know shows no picture.
    const economy::Sprite* reward = nullptr;
    if (const auto* season = lobby_.tables.SeasonAt(lobby_.account.profile.CultSeason)) {
        // Level 1 is at index 0. The lower bound is tested first because a negative level cast to
        // size_t would become huge.
        if (Level >= 1 && static_cast<std::size_t>(Level) <= season->PassCult.size())
            reward = &season->PassCult[static_cast<std::size_t>(Level - 1)];
    }
    imgReward->sprite = reward ? *reward : "";
    imgReward->SetActive(reward != nullptr);
    SetActive(true);
    lobby_.sounds.PlayOneShot(audioLevelUp);
}

void PopUpCultLevelUpPanel::Claim() {
    SetActive(false);
    // Nothing is stored for cult levels; the chain depends only on the level on show and the
    // profile.
    if (Level < lobby_.account.profile.CultLevel) LoadLevel(Level);
}
