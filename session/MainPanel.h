#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

namespace economy {
class AdsBuilder;
}

// The main menu: the player's nick, level with its bar, balances, rank badge
// and the equipped mask turning in the scene, and the buttons that lead to
// the other screens. It owns no profile state: the lobby handler pushes
// values through the setters, and the numbers live only as the texts of
// their labels, so an animated change starts from what a label shows.
// Controls of screens that are not there yet answer "Not Ready Yet".
class MainPanel : public ui::Panel {
  public:
    // `maskAnchor`: the place in the scene where the mask model stands.
    MainPanel(const LobbyContext& lobby, ui::Node& maskAnchor);
    void OnShow() override;
    // The tutorial offer belongs to the menu's first showing: leaving closes it.
    void OnHide() override;

    // ---- setters (the lobby handler)
    void SetName(const std::string& name);
    // Count the label from its shown value to the new one in 2 s, linearly.
    void SetLevel(std::int32_t level);
    void SetCoin(std::int32_t count);
    void SetGem(std::int32_t count);
    // Fills the level bar to Exp / LevelExp of the profile in 2 s.
    void SetLevelExp();
    // Shows badge `rank` of the rank table; a rank without a badge shows none.
    void SetRank(int rank);
    // Places the model of mask `maskNum` in the scene with the idle
    // animation; a mask the content lacks places nothing.
    void Set3DMask(int maskNum);
    // The same without the idle animation, turned to and fro (shop preview).
    void Set3DMaskProduct(int maskNum);

    // ---- actions of the controls
    void JoinClick();
    void SettingsClick();
    void ProfileClick();
    void ShopClick();
    void HowToClick();
    void InfoClick();
    void BankClick(bool isCoin);
    void PassClick(int i);
    void FriendsClick();
    void DailyRewardClick();
    // The advertisement reward: an advertisement with the account id and an
    // empty placement (the server credits it), then the shared cool-down.
    void RewardClick();
    // Shows the reward button usable, or its countdown to the cool-down's end.
    void RefreshReward();
    void WheelClick();
    void QuestClick();
    void NewsClick();
    void NotReady();

    ui::Text* txtPlayerName = nullptr;
    ui::Text* txtPlayerLv = nullptr;
    ui::Text* txtCoin = nullptr;
    ui::Text* txtGem = nullptr;
    ui::Image* sliderLevel = nullptr;
    ui::Image* imgRank = nullptr;
    ui::Button* btnJoin = nullptr;
    ui::Button* btnSettings = nullptr;
    ui::Button* btnProfile = nullptr;
    ui::Button* btnShop = nullptr;
    ui::Button* btnFriends = nullptr;
    ui::Button* btnHowTo = nullptr;
    ui::Button* btnInfo = nullptr;
    ui::Button* btnBankCoin = nullptr;
    ui::Button* btnBankGem = nullptr;
    ui::Button* btnPassLevel = nullptr;
    ui::Button* cultPassBar = nullptr;  // the cult pass bar, which opens the cult pass
    ui::Button* btnDailyReward = nullptr;
    ui::Button* btnReward = nullptr;
    ui::Button* btnQuest = nullptr;
    ui::Button* btnNews = nullptr;
    ui::Button* btnWheel = nullptr;             // opens the reward wheel
    ui::Text* txtRewardTime = nullptr;          // the reward button's second label: the countdown
    engine::TweenPtr RewardTween;               // that countdown
    economy::AdsBuilder* adsBuilder = nullptr;  // set by the client
    ui::Node* popUpTutorial = nullptr;
    ui::Node* popUpNews = nullptr;  // the news pop-up, built over the menu by its owner
    // The scene anchor of the mask model, and the model placed there.
    ui::Node* maskTemp = nullptr;
    ui::Image* tmpMask = nullptr;
    std::string audioQuestCollect = "questCollect";
    std::string musicClip = "menuMusic";
    engine::TweenPtr tweenProduct3D;
    // The tutorial offer's start: the whole tutorial, as the client plays it.
    std::function<void()> startTutorial;

  private:
    // Counts `label` from the number it shows to `to`.
    void CountTo(ui::Text& label, engine::TweenPtr& running, std::int32_t to);
    void RemoveMask();
    ui::Image* PlaceMask(int maskNum);

    LobbyContext lobby_;
    engine::TweenPtr levelCount_, coinCount_, gemCount_, levelFill_, maskIdle_;
};
