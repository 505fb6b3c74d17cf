#include "match/PopUpGameEndPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "economy/AdsBuilder.h"
#include "economy/tables/ContentTables.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "services/LanguageLabel.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

namespace {
// Seconds. The coin, experience, rating and level tweens share it, so they finish together.
constexpr double kCount = 2.0;
// These colours are copied from the theme once, during static initialisation, so a later change to
// the theme does not reach them.
const ui::Color kWinClose = ui::theme().color.resultWinClose,
                kLoseClose = ui::theme().color.resultLoseClose;
const ui::Color kWinExp = ui::theme().color.resultWinExp,
                kLoseExp = ui::theme().color.resultLoseExp;
const ui::Color kWinTitle = ui::theme().color.resultWinTitle,
                kLoseTitle = ui::theme().color.resultLoseTitle;
// The badge is drawn large and shown at a tenth of its size.
constexpr float kBadgeScale = 0.1f;

// Halves round away from zero (2.5 gives 3). Truncating would hold a rising counter one step
// behind until its very end.
int64_t Round(double v) {
    return std::llround(v);
}

// The size tag stands after the number, so it applies to the suffix and not to the level itself.
std::string LevelText(int64_t level) {
    return std::to_string(level) + "<size=32>lv";
}

// A change with its sign; nothing gained or lost has none, since "-0" reads
// as a loss that did not happen.
std::string Signed(bool gain, int64_t n) {
    if (n == 0) return "0";
    // The sign comes from `gain` alone, so n has to be a magnitude: (false, 12) gives "-12", while
    // a negative n would show two signs.
    return (gain ? "+" : "-") + std::to_string(n);
}
}  // namespace

PopUpGameEndPanel::PopUpGameEndPanel(std::string name, match::MatchHost& host, GamePanel& game,
                                     bool ranked)
    : ui::Panel(std::move(name), host.engine()), host_(host), game_(game) {
    ui::AddPopUpBackdrop(*this, ui::theme().popUp.dim);
    background = &Add<ui::Image>("background");
    background->size = {900, 1200};
    auto text = [this](const char* name, ui::Vec2 pos, ui::Vec2 size, float font) -> ui::Text& {
        auto& t = background->Add<ui::Text>(name, "", font);
        t.position = pos;
        t.size = size;
        t.outline = ui::theme().space.outline;  // on the picture, whatever its colours
        return t;
    };
    auto image = [this](const char* name, ui::Vec2 pos, ui::Vec2 size) -> ui::Image& {
        auto& i = background->Add<ui::Image>(name);
        i.position = pos;
        i.size = size;
        i.preserveAspect = true;
        return i;
    };
    // Rows from the top: the title on its ribbon, the amounts, the level, the
    // rating (ranked only), then under the pictures' divider the offer and
    // the close button on the lower ribbon. Without a rating the rows above
    // close up around the middle.
    const float amountsY = ranked ? 300 : 245, levelY = ranked ? 150 : 20;
    Frame1 = &image("Frame1", {0, 470}, {860, 130});
    Frame2 = &image("Frame2", {0, -505}, {860, 130});
    Frame1->preserveAspect = Frame2->preserveAspect = false;
    // The ribbon's band sits above the middle of its picture, over the tails.
    txTitle = &text("txTitle", {0, 479}, {640, 96}, ui::theme().font.resultTitle);
    // What each amount counts, drawn beside it: the coin and the star of experience.
    image("imgCoin", {-330, amountsY}, {72, 72}).sprite = "iconCoin";
    txCoin = &text("txCoin", {-180, amountsY}, {200, 80}, ui::theme().font.resultAmount);
    image("imgExp", {120, amountsY}, {72, 72}).sprite = "iconExp";
    txExp = &text("txExp", {270, amountsY}, {200, 80}, ui::theme().font.resultAmount);
    // The level and the badge sit inside the box, before their bars.
    txLevel = &text("txLevel", {-330, levelY}, {150, 80}, ui::theme().font.resultLevel);
    lvBackground = &image("lvBackground", {70, levelY}, {560, 60});
    lvBackground->preserveAspect = false;
    lvSlider = &lvBackground->Add<ui::Image>("lvSlider");
    lvSlider->size = lvBackground->size;
    lvSlider->fillMethod = ui::FillMethod::Horizontal;
    txLevelPct = &text("txLevelPct", {70, levelY}, {300, 56}, ui::theme().font.small);
    // The amounts the offer would give, above its button: what it does to
    // each (the plus or the recover sign), the amount and what it counts.
    constexpr float kOfferY = -215;
    WinCoinRecover = &image("WinCoinRecover", {-300, kOfferY}, {56, 56});
    txCoinRec = &text("txCoinRec", {-200, kOfferY}, {130, 60}, ui::theme().font.caption);
    image("imgCoinRec", {-110, kOfferY}, {48, 48}).sprite = "iconCoin";
    WinExpRecover = &image("WinExpRecover", {60, kOfferY}, {56, 56});
    txExpRec = &text("txExpRec", {160, kOfferY}, {130, 60}, ui::theme().font.caption);
    image("imgExpRec", {250, kOfferY}, {48, 48}).sprite = "iconExp";
    // The offer is a button of its own under the amounts it would give: the
    // advertisement's picture and the caption that says what it does.
    btnDoubleReward = &background->Add<ui::Button>("btnDoubleReward");
    btnDoubleReward->position = {0, -330};
    btnDoubleReward->size = {640, 110};
    btnDoubleReward->color = ui::theme().color.buttonPrimary;
    btnDoubleReward->cornerRadius = ui::theme().radius.button;
    btnDoubleReward->AddListener([this] { game_.DoubleReward(); });
    auto& adIcon = btnDoubleReward->Add<ui::Image>("imgAds", "iconAds");
    adIcon.size = {70, 70};
    adIcon.position = {-260, 0};
    adIcon.preserveAspect = true;
    txAds = &btnDoubleReward->Add<ui::Text>("txAds", "", ui::theme().font.body);
    txAds->size = {500, 90};
    txAds->position = {40, 0};
    closeButton = &background->Add<ui::Button>("closeButton");
    closeButton->position = {0, -496};
    closeButton->size = {300, 88};
    closeButton->color = kWinClose;
    closeButton->cornerRadius = ui::theme().radius.button;
    closeButton->AddListener([this] { Close(); });
    auto& closeText = closeButton->Add<services::LanguageLabel>(
        "txtClose", host_.language(), "IDS_OK", ui::theme().font.buttonLarge);
    closeText.size = closeButton->size;
    if (ranked) {
        constexpr float kRankY = 0;
        rankBackground = &image("rankBackground", {70, kRankY}, {560, 60});
        rankBackground->preserveAspect = false;
        rankSlider = &rankBackground->Add<ui::Image>("rankSlider");
        rankSlider->size = rankBackground->size;
        rankSlider->fillMethod = ui::FillMethod::Horizontal;
        rankImage = &image("rankImage", {-330, kRankY - 30}, {1500, 1500});
        rankImage->scale = {kBadgeScale, kBadgeScale};
        txRankPct = &text("txRankPct", {70, kRankY}, {300, 56}, ui::theme().font.small);
        txtRank = &text("txtRank", {70, kRankY - 70}, {300, 56}, ui::theme().font.body);
    }
    // Dressed as a win until the first result is built, so the box is never bare.
    background->sprite = WinBG;
    Frame1->sprite = Frame2->sprite = WinFrame;
    lvBackground->sprite = WinLvFrame;
    lvSlider->sprite = WinLvBar;
    if (rankBackground != nullptr) rankBackground->sprite = WinLvFrame;
    if (rankSlider != nullptr) rankSlider->sprite = WinLvBar;
    WinCoinRecover->sprite = WinExpRecover->sprite = Plus;
    WinCoinRecover->color = WinExpRecover->color = kWinTitle;
    // No badge before a rating to show: an empty picture would be a blank square.
    if (rankImage != nullptr) rankImage->SetActive(false);
}

void PopUpGameEndPanel::BuildNew(bool isWin, int32_t coin, int32_t exp, int32_t oldLevel,
                                 int32_t oldExp, int32_t oldLevelExp, int32_t newLevel,
                                 int32_t newExp, int32_t newLevelExp, int32_t eloOld,
                                 int32_t eloNew, uint8_t /*rank*/) {
    KillTweens();
    auto& tw = engine().tweens();

    background->sprite = isWin ? WinBG : LoseBG;
    closeButton->color = isWin ? kWinClose : kLoseClose;
    txExp->color = isWin ? kWinExp : kLoseExp;
    // The amounts take the title's ink: the pop-up's face is light.
    txTitle->color = txLevel->color = txCoin->color = txCoinRec->color = txExpRec->color =
        isWin ? kWinTitle : kLoseTitle;
    lvBackground->sprite = isWin ? WinLvFrame : LoseLvFrame;
    lvSlider->sprite = isWin ? WinLvBar : LoseLvBar;
    if (rankBackground != nullptr) rankBackground->sprite = isWin ? WinLvFrame : LoseLvFrame;
    if (rankSlider != nullptr) rankSlider->sprite = isWin ? WinLvBar : LoseLvBar;
    if (txtRank != nullptr) txtRank->color = isWin ? kWinTitle : kLoseTitle;
    Frame1->sprite = Frame2->sprite = isWin ? WinFrame : LoseFrame;
    txTitle->text = isWin ? "WIN" : "LOSE";
    txAds->text = host_.GetText(isWin ? "IDS_DOUBLEREWARD" : "IDS_RECOVERLOSS");
    WinCoinRecover->sprite = WinExpRecover->sprite = isWin ? Plus : Recover;
    // The signs are glyphs in the image's colour: the title's ink on the light face.
    WinCoinRecover->color = WinExpRecover->color = isWin ? kWinTitle : kLoseTitle;

    Own(tw.Value(0, exp, kCount, [this](double v) {
        const int64_t n = Round(v);
        txExp->text = Signed(true, n);
        txExpRec->text = std::to_string(n / 4);
    }))->SetEase(engine::Ease::Linear);
    Own(tw.Value(0, coin, kCount, [this, isWin](double v) {
        const int64_t n = Round(v);
        txCoin->text = Signed(isWin, n);
        txCoinRec->text = std::to_string(n / 4);
    }))->SetEase(engine::Ease::Linear);

    if (rankSlider != nullptr) {
        rankImage->SetActive(true);
        rankSlider->fillAmount = static_cast<float>(eloOld % 400) / 400.0f;
        const bool up = eloOld < eloNew;
        Own(tw.Value(eloOld, eloNew, kCount, [this, isWin, up, eloOld](double v) {
            const int64_t value = Round(v);
            rankSlider->fillAmount = static_cast<float>(value % 400) / 400.0f;
            txtRank->text = Signed(isWin, std::llabs(value - eloOld));
            const auto& ranks = game_.tables().Ranks;
            const int64_t last = ranks.empty() ? 0 : static_cast<int64_t>(ranks.size()) - 1;
            const int64_t r = std::clamp<int64_t>(
                static_cast<int64_t>(std::floor((static_cast<double>(value) - 800.0) / 400.0)) + 1,
                0, last);
            if (!ranks.empty() && rankImage->sprite != ranks[static_cast<size_t>(r)]) {
                host_.PlayOneShot(up ? audioRankUp : audioRankDown);
                rankImage->scale = {0, 0};
                rankImage->sprite = ranks[static_cast<size_t>(r)];
                Own(engine().tweens().Scale(*rankImage, {kBadgeScale, kBadgeScale}, 0.25));
            }
            txRankPct->text = std::to_string(value) + "/" + std::to_string(r * 400 + 800);
        }))->SetEase(engine::Ease::Linear);
    }

    // The level bar: every level crossed counts with the new level's need.
    txLevel->text = LevelText(oldLevel);
    const double fill = oldLevelExp > 0 ? static_cast<double>(oldExp) / oldLevelExp : 0.0;
    lvSlider->fillAmount = static_cast<float>(fill);
    if (newLevelExp <= 0) {
        // No requirement to measure against: show the new level as it stands.
        txLevel->text = LevelText(newLevel);
        txLevelPct->text = Percent(0);
        return;
    }
    const double need = newLevelExp;
    const double target = newExp + need * (static_cast<double>(newLevel) - oldLevel);
    Own(tw.Value(fill * need, target, kCount, [this, need, oldLevel](double progress) {
        const double levels = std::floor(progress / need);
        const double f = progress / need - levels;
        lvSlider->fillAmount = static_cast<float>(f);
        txLevel->text = LevelText(oldLevel + static_cast<int64_t>(levels));
        txLevelPct->text = Percent(static_cast<int64_t>(f * 100));
    }));
}

std::string PopUpGameEndPanel::Percent(int64_t n) const {
    // Where the sign stands is the language's: "%10" in Turkish, "10%" in English.
    return host_.GetText("IDS_PERCENT", {std::to_string(n)});
}

// ---------------------------------------------------------------- match screen

void GamePanel::ShowEndGamePanel(bool isWin, int32_t coin, int32_t exp, int32_t oldLevel,
                                 int32_t oldExp, int32_t oldLevelExp, int32_t newLevel,
                                 int32_t newExp, int32_t newLevelExp) {
    // The three zeros stand for the ratings and the rank, which an instance built without rating
    // widgets does not read.
    popUpGameEndPanel->BuildNew(isWin, coin, exp, oldLevel, oldExp, oldLevelExp, newLevel, newExp,
                                newLevelExp, 0, 0, 0);
    popUpGameEndPanel->SetActive(true);
}

void GamePanel::ShowEndGameRankPanel(bool isWin, int32_t coin, int32_t exp, int32_t oldLevel,
                                     int32_t oldExp, int32_t oldLevelExp, int32_t newLevel,
                                     int32_t newExp, int32_t newLevelExp, int32_t eloold,
                                     int32_t elonew, uint8_t rank) {
    // This instance has to be built with `ranked` set; without the rating widgets BuildNew would
    // skip the ratings silently.
    popUpGameEndRankPanel->BuildNew(isWin, coin, exp, oldLevel, oldExp, oldLevelExp, newLevel,
                                    newExp, newLevelExp, eloold, elonew, rank);
    popUpGameEndRankPanel->SetActive(true);
}

// Without an AdsBuilder the press does nothing. The user and the room code are all that is passed
// on; the amounts under the counters are for display.
void GamePanel::DoubleReward() {
    if (adsBuilder == nullptr) return;
    adsBuilder->Show(host_.UserID(), model.room.code);
}
