#include "session/PopUpLevelUpPanel.h"

#include <algorithm>

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/PopUpBackdrop.h"

float LevelFill(std::int32_t exp, std::int32_t levelExp) {
    if (levelExp <= 0) return 0.0f;
    return std::clamp(static_cast<float>(static_cast<double>(exp) / levelExp), 0.0f, 1.0f);
}

namespace {

ui::Image& Box(ui::Panel& p) {
    AddPopUpBackdrop(p, 0.6f);
    auto& box = p.Add<ui::Image>("box");
    box.size = {900, 1000};
    box.color = ui::Color::FromBytes(40, 36, 48);
    return box;
}

ui::Button& ClaimButton(ui::Image& box, GameManager& gm) {
    auto& b = box.Add<ui::Button>("btnClaim");
    b.size = {420, 130};
    b.position = {0, -380};
    b.color = ui::Color::FromBytes(90, 70, 140);
    b.Add<services::LanguageLabel>("label", gm.language(), "IDS_CLAIM", 44).size = {400, 120};
    return b;
}

}  // namespace

PopUpLevelUpPanel::PopUpLevelUpPanel(GameManager& gm)
    : ui::Panel("popUpLevelUpPanel", gm.engine()), gm_(gm) {
    auto& box = Box(*this);
    box.Add<services::LanguageLabel>("txtTitle", gm.language(), "IDS_LEVELUP", 60).size = {820,
                                                                                           100};
    box.Find("txtTitle")->position = {0, 400};
    txtLevel = &box.Add<ui::Text>("txtLevel", "", 120);
    txtLevel->size = {400, 160};
    txtLevel->position = {0, 250};
    imgReward = &box.Add<ui::Image>("imgReward");
    imgReward->size = {300, 300};
    imgReward->position = {0, 20};
    imgReward->preserveAspect = true;
    txtLevelOld = &box.Add<ui::Text>("txtLevelOld", "", 40);
    txtLevelOld->size = {120, 60};
    txtLevelOld->position = {-380, -200};
    txtLevelNew = &box.Add<ui::Text>("txtLevelNew", "", 40);
    txtLevelNew->size = {120, 60};
    txtLevelNew->position = {380, -200};
    auto& barBack = box.Add<ui::Image>("barBack");
    barBack.size = {600, 40};
    barBack.position = {0, -200};
    barBack.color = ui::Color::FromBytes(20, 18, 26);
    sliderLevel = &barBack.Add<ui::Image>("sliderLevel");
    sliderLevel->stretch = true;
    sliderLevel->color = ui::Color::FromBytes(120, 200, 90);
    sliderLevel->fillMethod = ui::FillMethod::Horizontal;
    sliderLevel->fillAmount = 0;
    btnClaim = &ClaimButton(box, gm);
    btnClaim->AddListener([this] { Claim(); });
}

void PopUpLevelUpPanel::LoadLevel(std::int32_t level, std::int32_t exp, std::int32_t levelExp) {
    const PlayerProfile& p = gm_.account.profile;
    Level = level + 1;  // callers pass a level below the profile's, so this cannot overflow
    txtLevelOld->text = std::to_string(level);
    txtLevelNew->text = std::to_string(Level);
    txtLevel->text = std::to_string(Level);

    if (fill_) fill_->Kill();
    sliderLevel->fillAmount = LevelFill(exp, levelExp);
    const float to = Level == p.Level ? LevelFill(p.Exp, p.LevelExp) : 1.0f;
    fill_ = Own(engine().tweens().Fill(*sliderLevel, to, 1.0));

    const economy::Sprite* reward = gm_.tables.PassLevelAt(Level - 1);
    imgReward->sprite = reward ? *reward : "";
    imgReward->SetActive(reward != nullptr);

    SetActive(true);
    GameManager::PlayOneShot(audioLevelUp);
}

void PopUpLevelUpPanel::Claim() {
    SetActive(false);
    if (Level < gm_.account.profile.Level) LoadLevel(Level, 0, 1);
}

PopUpCultLevelUpPanel::PopUpCultLevelUpPanel(GameManager& gm)
    : ui::Panel("popUpCultLevelUpPanel", gm.engine()), gm_(gm) {
    auto& box = Box(*this);
    box.Add<services::LanguageLabel>("txtTitle", gm.language(), "IDS_CULTPASS", 60).size = {820,
                                                                                            100};
    box.Find("txtTitle")->position = {0, 400};
    txtLevel = &box.Add<ui::Text>("txtLevel", "", 120);
    txtLevel->size = {400, 160};
    txtLevel->position = {0, 250};
    imgReward = &box.Add<ui::Image>("imgReward");
    imgReward->size = {360, 360};
    imgReward->position = {0, -20};
    imgReward->preserveAspect = true;
    btnClaim = &ClaimButton(box, gm);
    btnClaim->AddListener([this] { Claim(); });
}

void PopUpCultLevelUpPanel::LoadLevel(std::int32_t level) {
    Level = level + 1;
    txtLevel->text = std::to_string(Level);
    // The reward of this level in the current season; a season or level the
    // content does not know shows no picture.
    const economy::Sprite* reward = nullptr;
    if (const auto* season = gm_.tables.SeasonAt(gm_.account.profile.CultSeason)) {
        if (Level >= 1 && static_cast<std::size_t>(Level) <= season->PassCult.size())
            reward = &season->PassCult[static_cast<std::size_t>(Level - 1)];
    }
    imgReward->sprite = reward ? *reward : "";
    imgReward->SetActive(reward != nullptr);
    SetActive(true);
    GameManager::PlayOneShot(audioLevelUp);
}

void PopUpCultLevelUpPanel::Claim() {
    SetActive(false);
    if (Level < gm_.account.profile.CultLevel) LoadLevel(Level);
}
