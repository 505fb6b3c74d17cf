/*
 * Shows the row of reward days from two counters, played and missed, and offers to double the
 * reward. The lobby's answers arrive in the shared views and the account profile;
 * TakeServerAnswers looks at both every frame and calls Build when an opening was requested or the
 * counters changed. Build resets the cells, then marks them, and the pop-up remembers the counters
 * it dealt with so that an unchanged row is left alone. Doubling only starts the advertisement;
 * its outcome comes back through the profile.
 */
#include "rewards/PopUpDailyGameRewards.h"

#include <string>

#include "economy/AdsBuilder.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "rewards/ResetClock.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

namespace {
// Seven cells of 122 with six gaps of 10 take 914 of the box's 980, so a wider cell or gap soon
// runs over the edge.
constexpr ui::Vec2 kBox{980, 880};
constexpr ui::Vec2 kCell{122, 190};
constexpr float kCellGap = 10;
constexpr float kRowY = 90;
}  // namespace

DailyRewardItem::DailyRewardItem(std::string name, int day, const LobbyContext& lobby)
    : ui::Node(std::move(name)), engine_(lobby.engine) {
    const auto& th = ui::theme();
    size = kCell;
    // The colours stand for the sprites until art exists: the green of a
    // won match, the red of a lost one.
    greenBG = "dayPlayed";
    redBG = "dayMissed";
    // The cell's own plate, under the result's colour: an empty day shows as one.
    auto& base = Add<ui::Image>("imgCell");
    base.size = kCell;
    base.cornerRadius = th.radius.plate;
    base.color = th.color.rowBackground;
    imgResultBG = &Add<ui::Image>("imgResultBG");
    imgResultBG->size = kCell;
    imgResultBG->cornerRadius = th.radius.plate;
    imgResultFG = &Add<ui::Image>("imgResultFG");
    imgResultFG->size = {80, 80};
    imgResultFG->position = {0, -25};
    imgResultFG->fillMethod = ui::FillMethod::Vertical;
    imgResultFG->preserveAspect = true;
    txtDay = &ui::MakeText(*this, "txtDay", th.font.detail, {kCell.x, 50}, {0, kCell.y / 2 - 32});
    txtDay->text = lobby.language.GetText("IDS_DAY", {std::to_string(day)});
    txtDay->color = th.color.textOnDark;
    Reset();
}

void DailyRewardItem::Reset() {
    // Tweens still running would go on writing the colour and the fill after the reset, so they
    // are stopped first.
    if (bg_) bg_->Kill();
    if (fg_) fg_->Kill();
    state = State::Empty;
    imgResultBG->color = ui::theme().color.rowBackground;
    // Only the alpha goes to zero, which leaves the cell's own plate visible underneath.
    imgResultBG->color.a = transparent.a;
    imgResultFG->fillAmount = 0;
    imgResultFG->sprite.clear();
    imgResultFG->SetActive(false);
}

// Expects a cell that was just Reset, since it doesn't stop tweens itself. Both ways end in the
// same look: the result's colour fully opaque and the mark filled.
void DailyRewardItem::Done(bool result, bool animate) {
    const auto& th = ui::theme();
    state = result ? State::Played : State::Missed;
    ui::Color face = result ? th.color.resultWinClose : th.color.actionPrimary;
    imgResultFG->sprite = result ? greenFG : redFG;
    imgResultFG->color = th.color.textOnDark;
    imgResultFG->SetActive(true);
    if (!animate) {
        imgResultBG->color = face;
        imgResultBG->color.a = white.a;
        imgResultFG->fillAmount = 1;
        return;
    }
    // The tween starts from the result's own colour with zero alpha, so it only fades in and
    // doesn't pass through a mix with the row's colour.
    face.a = transparent.a;
    imgResultBG->color = face;
    imgResultFG->fillAmount = 0;
    ui::Color lit = face;
    lit.a = white.a;
    bg_ = engine_.tweens().ColorTo(*imgResultBG, lit, 0.5);
    bg_->SetDelay(0.5);
    fg_ = engine_.tweens().Fill(*imgResultFG, 1, 0.5);
    fg_->SetDelay(0.5);
}

PopUpDailyGameRewards::PopUpDailyGameRewards(const LobbyContext& lobby, economy::AdsBuilder* ads)
    : ui::Panel("popUpDailyGameRewards", lobby.engine), lobby_(lobby), ads_(ads) {
    const auto& th = ui::theme();
    auto& lang = lobby.language;
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    auto& box = ui::MakePanel(*this, "box", kBox);
    box.cornerRadius = th.radius.popUp;
    auto& title = ui::MakeLabel(box, "txtTitle", lang, "IDS_DAILYREWARDS", th.font.popUpHeading,
                                {760, 90}, {0, kBox.y / 2 - 80});
    title.color = th.color.textOnDark;
    btnClose = &ui::MakeTextButton(box, "btnClose", "X", {kBox.x / 2 - 80, kBox.y / 2 - 80},
                                   {100, 100}, th.buttonSmall);
    btnClose->AddListener([this] { Close(); });

    const float step = kCell.x + kCellGap;
    for (int i = 0; i < kDays; ++i) {
        auto& cell = box.Add<DailyRewardItem>("day" + std::to_string(i), i + 1, lobby);
        // The middle cell sits at 0: with a step of 132, cell 0 is at -396 and cell 6 at 396.
        cell.position = {(static_cast<float>(i) - (kDays - 1) / 2.0f) * step, kRowY};
        dailyRewardItems.push_back(&cell);
    }
    txMissedDays = &ui::MakeText(box, "txMissedDays", th.font.caption, {860, 70}, {0, -80});
    txMissedDays->color = th.color.textOnDark;
    txTimeLeftForDay = &ui::MakeText(box, "txTimeLeftForDay", th.font.body, {860, 60}, {0, -160});
    txTimeLeftForDay->color = th.color.textOnDark;
    btnDailyDouble =
        &ui::MakeButton(box, "btnDailyDouble", lang, "IDS_DAILYDOUBLE", {0, -310}, {620, 130});
    btnDailyDouble->AddListener([this] { DoubleReward(); });

    lobby.engine.SetBackLayer(*this, [this] { Close(); });
    // Runs while the pop-up is hidden too, which is how a request from the lobby handler can open
    // it.
    lobby.engine.AddUpdate(this, [this](double) { TakeServerAnswers(); });
    SetActive(false);
}

void PopUpDailyGameRewards::OnShow() {
    SetAsLastSibling();
    // Opened by the main menu's button: its counters are waiting.
    TakeServerAnswers();
    // Writes the time left now, so that the text is filled as soon as the pop-up shows.
    FixedUpdate();
}

void PopUpDailyGameRewards::TakeServerAnswers() {
    auto& want = lobby_.views.dailyRewards;
    if (want.openRequested) {
        // Cleared before Build, so one request is served once even when Build refuses the row.
        want.openRequested = false;
        Build(want.success, want.failure, want.isNew);
        return;
    }
    // Build activates the pop-up, so without this check a changed counter would open it after the
    // player had closed it.
    if (!ActiveInTree()) return;
    // A later row while the pop-up is open (the double answered, a match
    // finished) is shown as it stands, not animated.
    const auto& p = lobby_.account.profile;
    // The shown counters start at -1, so even a first row of 0 played and 0 missed differs and
    // gets built.
    if (p.DailyRewardsSuccess != shownSuccess_ || p.DailyRewardsFailure != shownFail_)
        Build(p.DailyRewardsSuccess, p.DailyRewardsFailure, false);
    RefreshDouble();
}

void PopUpDailyGameRewards::RefreshDouble() {
    const bool can = lobby_.account.profile.DailyRewardsDoubled == 0;
    btnDailyDouble->SetActive(can);
    btnDailyDouble->interactable = can;
}

// Played days fill the row from the left and missed days from the right, with empty cells between.
// With 3 played and 2 missed, cells 0 to 2 are played, 3 and 4 stay empty, and 5 and 6 are missed.
// Only cell 2, the latest played, can be animated.
bool PopUpDailyGameRewards::Build(int success, int fail, bool isNew) {
    const int n = static_cast<int>(dailyRewardItems.size());
    // Keeps the two ends from overlapping: 5 played and 3 missed would both claim cell 4. A
    // refusal comes before SetActive, so a hidden pop-up stays hidden and an open one keeps its
    // old cells.
    if (success < 0 || fail < 0 || success + fail > n) {
        engine::Log("daily rewards: {} played and {} missed days do not fit a row of {}; not shown",
                    success, fail, n);
        // Not asked again every frame.
        shownSuccess_ = lobby_.account.profile.DailyRewardsSuccess;
        shownFail_ = lobby_.account.profile.DailyRewardsFailure;
        return false;
    }
    // While the profile holds these same counters, TakeServerAnswers doesn't build again, and the
    // animation isn't cut off by a Reset in the next frame.
    shownSuccess_ = success;
    shownFail_ = fail;
    SetActive(true);
    RefreshDouble();
    txMissedDays->text = lobby_.language.GetText("IDS_MISSEDDAYS", {std::to_string(fail)});
    for (int i = 0; i < n; ++i) {
        DailyRewardItem& cell = *dailyRewardItems[static_cast<std::size_t>(i)];
        // Clears what an earlier Build left; a cell that gets no Done below stays empty.
        cell.Reset();
        if (i < success - 1)
            cell.Done(true, false);
        else if (n - i <= fail)
            cell.Done(false, false);
        else if (i == success - 1)
            cell.Done(true, isNew);
    }
    return true;
}

void PopUpDailyGameRewards::FixedUpdate() {
    // Worked out from the wall clock on each call, so no error adds up while the pop-up stays
    // open.
    const std::int64_t left = reset_clock::DayLeftMs(engine().clock().WallUtcMs());
    txTimeLeftForDay->text =
        lobby_.language.GetText("IDS_DAYENDSIN", {reset_clock::HoursMinutes(left)});
}

void PopUpDailyGameRewards::DoubleReward() {
    if (ads_ == nullptr) {
        lobby_.navigator.NotReadyYet();
        return;
    }
    // Nothing is marked as doubled here. The button goes away once the profile's
    // DailyRewardsDoubled is no longer 0 and RefreshDouble sees it.
    ads_->Show(engine().prefs().GetString("UserID"), "daily");
}

void PopUpDailyGameRewards::Close() {
    // Only hides: the cells and the remembered counters stay, and OnShow rebuilds them if the
    // profile has moved on.
    SetActive(false);
}
