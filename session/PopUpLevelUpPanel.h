#pragma once
#include <cstdint>
#include <string>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

// The level-up pop-up. A jump over several levels shows it once per level:
// each claim opens it again for the next level until it reaches the
// profile's level.
class PopUpLevelUpPanel : public ui::Panel {
  public:
    explicit PopUpLevelUpPanel(const LobbyContext& lobby);

    // Opens for the level after `level`; the bar starts at exp / levelExp.
    // The level shown is remembered on the phone for the signed-in account.
    void LoadLevel(std::int32_t level, std::int32_t exp, std::int32_t levelExp);
    void Claim();

    // The experience update comes only on the lobby connection, which is
    // closed during a match: a sign-in's profile opens the pop-up for the
    // levels gained since the last one shown, each once. `before` is the
    // profile as it was before this one (same account, or zeros). A first
    // profile of the account on this phone shows nothing and is remembered.
    void ShowGainedSince(std::int32_t beforeLevel, std::int32_t beforeExp,
                         std::int32_t beforeLevelExp);
    // The stored preference with the last level shown: "LevelShown_" and
    // the saved account id (never the hash).
    std::string ShownKey() const;
    // The last level shown for the signed-in account, -1 for none yet.
    std::int32_t LastShown() const;

    ui::Image* imgReward = nullptr;
    ui::Text* txtLevel = nullptr;
    ui::Text* txtLevelOld = nullptr;
    ui::Text* txtLevelNew = nullptr;
    ui::Image* sliderLevel = nullptr;
    ui::Button* btnClaim = nullptr;
    std::string audioLevelUp = "levelUp";
    std::int32_t Level = 0;  // the level on show

  private:
    LobbyContext lobby_;
    engine::TweenPtr fill_;
};

// The cult pass level-up pop-up, one per level like PopUpLevelUpPanel.
class PopUpCultLevelUpPanel : public ui::Panel {
  public:
    explicit PopUpCultLevelUpPanel(const LobbyContext& lobby);

    // Opens for the cult level after `level`.
    void LoadLevel(std::int32_t level);
    void Claim();

    ui::Image* imgReward = nullptr;
    ui::Text* txtLevel = nullptr;
    ui::Button* btnClaim = nullptr;
    std::string audioLevelUp = "cultLevelUp";
    std::int32_t Level = 0;

  private:
    LobbyContext lobby_;
};

// Share of a level's experience, 0..1. A level that needs no experience
// (0 or less from the server) shows an empty bar rather than dividing by it.
float LevelFill(std::int32_t exp, std::int32_t levelExp);
