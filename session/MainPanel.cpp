/*
 * Builds the main menu out of code and keeps it in step with the player's profile. The constructor
 * creates the whole widget tree once and wires each button to a click method; the setters then
 * change the name, balances, level, rank badge and mask in place. Clicks go out through the lobby
 * context: to the navigator to open a screen, to the server link for the friend list, or to the
 * shared views, which are filled in before the screen that reads them opens. Running tweens are
 * kept in members, so that a new value can stop the old animation before it starts its own. OnShow
 * reads the profile again each time the menu appears.
 */
#include "session/MainPanel.h"

#include <charconv>
#include <cmath>

#include "economy/AdsBuilder.h"
#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Lobby.h"
#include "services/LanguageLabel.h"
#include "session/Account.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/RewardCooldown.h"
#include "session/Screens.h"
#include "session/ServerLink.h"
#include "session/Sounds.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

namespace Define = FTServerCore::Define;

namespace {
// Shared by the number labels and the level bar, so a level change and its bar sweep take equally
// long.
constexpr double kCountSeconds = 2.0;

// Reads back the number a label is showing. Text that is empty, does not start with a number or
// does not fit 64 bits gives 0, so a count can start from any label.
std::int64_t ShownNumber(const std::string& text) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() ? v : 0;
}
}  // namespace

// maskAnchor is a node handed in from outside: the panel keeps a pointer to it and hangs the mask
// picture there, so the node must outlive the panel's use of it.
MainPanel::MainPanel(const LobbyContext& lobby, ui::Node& maskAnchor)
    : ui::Panel("mainPanel", lobby.engine), lobby_(lobby) {
    stretch = true;
    auto& lang = lobby.language;

    auto text = [this](const char* name, ui::Vec2 pos, ui::Vec2 size, float font) -> ui::Text& {
        auto& t = Add<ui::Text>(name, "", font);
        t.anchor = {0.5f, 1};
        t.position = pos;
        t.size = size;
        return t;
    };
    txtPlayerName = &text("txtPlayerName", {-200, -90}, {600, 90}, ui::theme().font.playerName);
    txtPlayerLv = &text("txtPlayerLv", {-440, -180}, {120, 60}, ui::theme().font.badge);
    txtCoin = &text("txtCoin", {330, -80}, {300, 70}, ui::theme().font.body);
    txtGem = &text("txtGem", {330, -160}, {300, 70}, ui::theme().font.body);
    // The counters show 0 until the first values arrive, and the first count starts from there.
    txtPlayerLv->text = "0";
    txtCoin->text = "0";
    txtGem->text = "0";
    // A bare number does not say which balance it is: each gets its coin or gem
    // picture in the free space left of it, so nothing else has to move.
    auto icon = [this](const char* name, const char* sprite, float y) {
        auto& i = Add<ui::Image>(name, sprite);
        i.anchor = {0.5f, 1};
        i.position = {150, y};
        i.size = {60, 60};
        i.preserveAspect = true;
    };
    // The y values repeat those of txtCoin and txtGem, and the plus buttons further down use them
    // too; move a balance row in all three places.
    icon("imgCoin", "iconCoin", -80);
    icon("imgGem", "iconGem", -160);

    auto& bar = Add<ui::Image>("levelBar");
    bar.anchor = {0.5f, 1};
    bar.position = {-160, -180};
    bar.size = {440, 36};
    bar.color = ui::theme().color.barTrack;
    sliderLevel = &bar.Add<ui::Image>("sliderLevel");
    sliderLevel->stretch = true;
    sliderLevel->color = ui::theme().color.barLevel;
    sliderLevel->fillMethod = ui::FillMethod::Horizontal;
    sliderLevel->fillAmount = 0;

    imgRank = &Add<ui::Image>("imgRank");
    imgRank->anchor = {0.5f, 1};
    imgRank->position = {-460, -90};
    imgRank->size = {110, 110};
    imgRank->preserveAspect = true;
    // Stays hidden until SetRank finds a badge to put in it.
    imgRank->SetActive(false);

    auto button = [this, &lang](const char* name, const char* key, ui::Vec2 pos,
                                ui::Vec2 size) -> ui::Button& {
        auto& b = ui::MakeButton(*this, name, lang, key, pos, size);
        b.anchor = {0.5f, 0};
        return b;
    };
    btnJoin = &button("btnJoin", "IDS_PLAY", {0, 520}, {700, 180});
    btnJoin->AddListener([this] { JoinClick(); });
    btnSettings = &button("btnSettings", "IDS_SETTINGS", {-360, 130}, {320, 140});
    btnSettings->AddListener([this] { SettingsClick(); });
    btnProfile = &button("btnProfile", "IDS_PROFILE", {0, 130}, {320, 140});
    btnProfile->AddListener([this] { ProfileClick(); });
    btnShop = &button("btnShop", "IDS_SHOP", {360, 130}, {320, 140});
    btnShop->AddListener([this] { ShopClick(); });
    btnFriends = &button("btnFriends", "IDS_FRIENDS", {0, 320}, {300, 120});
    btnFriends->AddListener([this] { FriendsClick(); });
    btnHowTo = &button("btnHowTo", "IDS_HOWTOPLAY", {-360, 320}, {300, 120});
    btnHowTo->AddListener([this] { HowToClick(); });
    btnInfo = &button("btnInfo", "IDS_INFO", {360, 320}, {300, 120});
    btnInfo->AddListener([this] { InfoClick(); });
    btnQuest = &button("btnQuest", "IDS_QUEST", {-360, 760}, {300, 120});
    btnQuest->AddListener([this] { QuestClick(); });
    btnDailyReward = &button("btnDailyReward", "IDS_DAILYREWARDS", {0, 760}, {300, 120});
    btnDailyReward->AddListener([this] { DailyRewardClick(); });
    btnReward = &button("btnReward", "IDS_FREEREWARD", {360, 760}, {300, 120});
    btnReward->AddListener([this] { RewardClick(); });
    // Sits on the reward button together with its caption; RefreshReward shows one and hides the
    // other.
    txtRewardTime =
        &ui::MakeText(*btnReward, "txtRewardTime", ui::theme().font.buttonLarge, {280, 100});
    txtRewardTime->SetActive(false);
    btnWheel = &button("btnWheel", "IDS_WHEEL", {-390, 1260}, {240, 120});
    btnWheel->AddListener([this] { WheelClick(); });
    btnPassLevel = &button("btnPassLevel", "IDS_LEVELPASS", {-345, 950}, {310, 220});
    btnPassLevel->AddListener([this] { PassClick(0); });
    // The face the cult pass bar is drawn on; the client puts the bar in it.
    cultPassBar = &button("cultPassBar", nullptr, {165, 950}, {670, 220});
    cultPassBar->AddListener([this] { PassClick(1); });

    btnNews = &button("btnNews", "IDS_NEWS", {-360, 1600}, {300, 110});
    btnNews->AddListener([this] { NewsClick(); });

    // The "+" beside each balance opens the bank on its page.
    auto plus = [this](const char* name, float y) -> ui::Button& {
        auto& b = Add<ui::Button>(name, "btnPlus");
        b.anchor = {0.5f, 1};
        b.position = {500, y};
        b.size = {70, 70};
        return b;
    };
    btnBankCoin = &plus("btnBankCoin", -80);
    btnBankCoin->AddListener([this] { BankClick(true); });
    btnBankGem = &plus("btnBankGem", -160);
    btnBankGem->AddListener([this] { BankClick(false); });

    // Shown by Join while the player still has to go through the tutorial.
    popUpTutorial = &Add<ui::Node>("popUpTutorial");
    ui::AddPopUpBackdrop(*popUpTutorial, ui::theme().popUp.dimStrong);
    ui::MakePanel(*popUpTutorial, "box", ui::theme().popUp.box);  // the frame the question sits in
    auto& tutText = popUpTutorial->Add<services::LanguageLabel>(
        "txtTutorial", lang, "IDS_TUTORIALNEED", ui::theme().font.popUpMessageLong);
    tutText.size = {820, 420};
    tutText.position = {0, 60};
    auto& startTut = ui::MakeButton(*popUpTutorial, "btnStartTutorial", lang, "IDS_TUTORIALSTART",
                                    {-210, -260}, {380, 130});
    ui::MakeButton(*popUpTutorial, "btnLater", lang, "IDS_LATER", {210, -260}, {380, 130},
                   ui::theme().buttonSmall)
        .AddListener([this] { popUpTutorial->SetActive(false); });
    // Closes the offer first, then runs startTutorial if one has been set; otherwise the how-to
    // screen takes its place.
    startTut.AddListener([this] {
        popUpTutorial->SetActive(false);
        if (startTutorial)
            startTutorial();
        else
            lobby_.navigator.Open<HowToPanel>();
    });
    popUpTutorial->SetActive(false);
    lobby.engine.SetBackLayer(*popUpTutorial, [this] { popUpTutorial->SetActive(false); });

    // Must be set before the first Set3DMask or Set3DMaskProduct, since both go through it to add
    // and remove the picture.
    maskTemp = &maskAnchor;
}

void MainPanel::OnShow() {
    // A local match turns the music off; the menu brings it back.
    auto& music = lobby_.sounds.audioSource;
    // Music that is already playing is left alone, so coming back from another screen does not
    // restart it. The menu's own clip is filled in when the source has none.
    if (!music.IsPlaying()) {
        if (music.clip.empty()) music.clip = musicClip;
        music.loop = true;
        music.Play();
    }
    const auto& p = lobby_.account.profile;
    // The long nick is preferred; the plain one stands in while the long one is empty.
    SetName(p.NickLong.empty() ? p.Nick : p.NickLong);
    RefreshReward();
    Set3DMask(p.LastMask);
    // A new account is offered the tutorial once, as soon as the menu shows,
    // so that Play stays the way into a match.
    if (p.isTutorialNeed) {
        // Cleared before the offer opens, so neither the next OnShow nor a tap on Play brings it
        // up again unless the flag is set anew.
        lobby_.account.profile.isTutorialNeed = false;
        popUpTutorial->SetActive(true);
    }
}

void MainPanel::OnHide() {
    popUpTutorial->SetActive(false);
}

// ---------------------------------------------------------------- setters

void MainPanel::SetName(const std::string& name) {
    txtPlayerName->text = name;
}

// Counts a label from the number it shows now to the new one. `running` is a reference to the
// caller's member, so each label has its own tween and a new value replaces the old count.
// Example: going from 100 to 500, the label reads 300 after one second; if 200 arrives then, it
// counts from 300 down to 200.
void MainPanel::CountTo(ui::Text& label, engine::TweenPtr& running, std::int32_t to) {
    if (running) running->Kill();
    const double from = static_cast<double>(ShownNumber(label.text));
    ui::Text* l = &label;
    running = Own(engine().tweens().Value(
        from, to, kCountSeconds, [l](double v) { l->text = std::to_string(std::llround(v)); }));
    running->SetEase(engine::Ease::Linear)->SetSnapping(true);
}

void MainPanel::SetLevel(std::int32_t level) {
    CountTo(*txtPlayerLv, levelCount_, level);
}
void MainPanel::SetCoin(std::int32_t count) {
    CountTo(*txtCoin, coinCount_, count);
}
void MainPanel::SetGem(std::int32_t count) {
    CountTo(*txtGem, gemCount_, count);
}

// Takes Exp and LevelExp from the profile at the time of the call, so the profile must be updated
// first.
void MainPanel::SetLevelExp() {
    if (levelFill_) levelFill_->Kill();
    const auto& p = lobby_.account.profile;
    levelFill_ =
        Own(engine().tweens().Fill(*sliderLevel, LevelFill(p.Exp, p.LevelExp), kCountSeconds));
}

void MainPanel::SetRank(int rank) {
    const economy::Sprite* badge = lobby_.tables.RankAt(rank);
    if (badge == nullptr) {
        engine::Log("main menu: no rank badge {}", rank);
        // Hides the badge so that the previous rank's picture does not stay up for a rank the
        // tables do not know.
        imgRank->SetActive(false);
        return;
    }
    imgRank->sprite = *badge;
    imgRank->SetActive(true);
}

// Stops both animations before the picture goes, because they turn that very node. Clearing the
// pointers makes a second call harmless.
void MainPanel::RemoveMask() {
    if (tweenProduct3D) tweenProduct3D->Kill();
    tweenProduct3D.reset();
    if (maskIdle_) maskIdle_->Kill();
    maskIdle_.reset();
    if (tmpMask != nullptr) maskTemp->RemoveChild(tmpMask);
    tmpMask = nullptr;
}

// The window draws the mask's picture in place of its 3D model, so the
// model's turn is the picture's rotation.
ui::Image* MainPanel::PlaceMask(int maskNum) {
    // Runs before the lookup, so an unknown number leaves the anchor empty and returns null, which
    // both callers check.
    RemoveMask();
    const economy::Mask* mask = lobby_.tables.MaskAt(maskNum);
    if (mask == nullptr) {
        engine::Log("main menu: no mask {}", maskNum);
        return nullptr;
    }
    tmpMask = &maskTemp->Add<ui::Image>("tmpMask", mask->Texture);
    tmpMask->stretch = true;
    tmpMask->preserveAspect = true;
    return tmpMask;
}

void MainPanel::Set3DMask(int maskNum) {
    ui::Image* model = PlaceMask(maskNum);
    if (model == nullptr) return;
    // The idle animation: a slow sway.
    model->rotation = -6;
    // Turns from -6 to 6 degrees in 1.5 seconds and back again without end, 3 seconds for a full
    // sway. The start angle set above makes the swing even on both sides.
    maskIdle_ = Own(engine().tweens().Rotate(*model, 6, 1.5));
    maskIdle_->SetEase(engine::Ease::InOutQuad)->SetLoops(-1, engine::LoopType::Yoyo);
}

// The product view of a mask, replacing the idle sway. One round lasts 9 seconds: 1 at rest, 2 to
// reach 45 degrees, 4 to cross to -45 and 2 back to 0. Each turn runs at 22.5 degrees a second,
// and ending at 0 lets the loop repeat without a jump.
void MainPanel::Set3DMaskProduct(int maskNum) {
    ui::Image* model = PlaceMask(maskNum);
    if (model == nullptr) return;
    auto& tweens = engine().tweens();
    auto seq = tweens.NewSequence();
    seq->AppendInterval(1.0);
    seq->Append(tweens.Rotate(*model, 45, 2.0)->SetEase(engine::Ease::Linear));
    seq->Append(tweens.Rotate(*model, -45, 4.0)->SetEase(engine::Ease::Linear));
    seq->Append(tweens.Rotate(*model, 0, 2.0)->SetEase(engine::Ease::Linear));
    seq->SetLoops(-1);
    tweenProduct3D = Own(engine::TweenPtr(seq));
}

// ---------------------------------------------------------------- actions

void MainPanel::JoinClick() {
    // OnShow normally uses up this flag; the check here catches one that was set while the menu
    // was already showing.
    if (lobby_.account.profile.isTutorialNeed) {
        // Offered once: a player who closes the offer plays on the next tap.
        lobby_.account.profile.isTutorialNeed = false;
        popUpTutorial->SetActive(true);
        return;
    }
    lobby_.navigator.Open<GameModePanel>();
}

void MainPanel::SettingsClick() {
    lobby_.navigator.Open<SettingsPanel>();
}
void MainPanel::ProfileClick() {
    lobby_.navigator.Open<ProfilePanel>();
}
void MainPanel::ShopClick() {
    lobby_.navigator.Open<ShopPanel>();
}
void MainPanel::HowToClick() {
    lobby_.navigator.Open<HowToPanel>();
}
void MainPanel::InfoClick() {
    lobby_.navigator.Open<InfoPanel>();
}

void MainPanel::BankClick(bool isCoin) {
    // Written before the screen opens, because the bank takes its starting page from the views.
    // PassClick does the same for its page.
    lobby_.views.bankCoinPage = isCoin;
    lobby_.navigator.Open<BankPanel>();
}

void MainPanel::PassClick(int i) {
    lobby_.views.pass.page = i;
    lobby_.navigator.Open<PassPanel>();
}

// FT_LOBBY, LOBBY_FRIENDS, byte 1: the list that comes back opens the friends pop-up.
void MainPanel::FriendsClick() {
    // Sent before the pop-up is looked up, so the list is requested even when there is nothing to
    // open yet.
    lobby_.link.SendLobby(protocol::Encode(protocol::lobby::FriendsRequest{.request = 1}));
    // The list that comes back opens the friends pop-up; until that pop-up
    // exists the tap would otherwise show nothing at all.
    if (lobby_.navigator.Panel<PopUpFriendsPanel>() == nullptr) NotReady();
}

void MainPanel::DailyRewardClick() {
    ui::Panel* rewards = lobby_.navigator.Panel<PopUpDailyGameRewards>();
    if (rewards == nullptr) {
        NotReady();
        return;
    }
    const auto& p = lobby_.account.profile;
    // In order: open requested, successes, failures, and not new. The record must be complete
    // before the pop-up is activated.
    lobby_.views.dailyRewards = {true, p.DailyRewardsSuccess, p.DailyRewardsFailure, false};
    rewards->SetActive(true);
}

void MainPanel::RewardClick() {
    // Checked first, so a tap without an ads builder does not start the cooldown.
    if (adsBuilder == nullptr) {
        NotReady();
        return;
    }
    // A tap that raced the countdown's end gets nothing the server would refuse.
    if (reward_cooldown::SecondsLeft(engine()) > 0) return;
    adsBuilder->Show(engine().prefs().GetString("UserID"), "");
    reward_cooldown::Start(engine());
    // Reads the cooldown just started, which locks the button and begins the countdown.
    RefreshReward();
}

// Puts the reward button into one of two states from the stored cooldown: ready with its caption,
// or locked with the time left. The old countdown is stopped first, so repeated calls from OnShow
// and RewardClick never leave two writing to the label.
void MainPanel::RefreshReward() {
    if (RewardTween) RewardTween->Kill();
    RewardTween.reset();
    ui::Node* caption = btnReward->Find("label");
    const int left = reward_cooldown::SecondsLeft(engine());
    if (left <= 0) {
        btnReward->interactable = true;
        if (caption != nullptr) caption->SetActive(true);
        txtRewardTime->SetActive(false);
        return;
    }
    btnReward->interactable = false;
    if (caption != nullptr) caption->SetActive(false);
    txtRewardTime->SetActive(true);
    txtRewardTime->text = reward_cooldown::MinutesSeconds(left);
    // Counts the label down on the frame clock and looks again at the end,
    // which reads the stored end once more (a spin may have moved it).
    ui::Text* label = txtRewardTime;
    // The value falls from `left` to 0 in `left` seconds, one per second. Rounding up keeps a
    // started second on show: 89.4 is shown as 90 seconds, and zero appears at the very end.
    RewardTween = Own(engine().tweens().Value(left, 0, left, [label](double v) {
        label->text = reward_cooldown::MinutesSeconds(static_cast<int>(std::ceil(v)));
    }));
    // If the stored end has moved later, this call starts another countdown; otherwise it unlocks
    // the button.
    RewardTween->SetEase(engine::Ease::Linear)->OnComplete([this] { RefreshReward(); });
}

void MainPanel::WheelClick() {
    lobby_.navigator.ShowPopUp<WheelAds>();
}

void MainPanel::QuestClick() {
    lobby_.navigator.ShowPopUp<PopUpQuest>();
}

void MainPanel::NewsClick() {
    lobby_.navigator.ShowPopUp<PopUpNews>();
}

// The common answer to a tap whose screen or service is absent, used by the friends, daily reward
// and free reward buttons.
void MainPanel::NotReady() {
    lobby_.navigator.NotReadyYet();
}
