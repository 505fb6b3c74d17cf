#pragma once
#include <cstdint>
#include <vector>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

namespace economy {
class AdsBuilder;
}

// One day of the daily-reward row: empty, played (green, a tick) or missed
// (red, a cross).
class DailyRewardItem : public ui::Node {
  public:
    DailyRewardItem(std::string name, int day, const LobbyContext& lobby);
    // Background see-through, no mark.
    void Reset();
    // Played (`result`) or missed; with `animate`, after half a second the
    // background comes up and the mark grows, each in half a second.
    void Done(bool result, bool animate);

    enum class State { Empty, Played, Missed };
    State state = State::Empty;

    ui::Image* imgResultBG = nullptr;
    ui::Image* imgResultFG = nullptr;  // a fill image: the mark
    std::string greenBG, redBG;        // the background's look by result
    std::string greenFG = "imgLeaderVoteTick", redFG = "btnClose";
    ui::Text* txtDay = nullptr;
    ui::Color transparent{1, 1, 1, 0};
    ui::Color white{1, 1, 1, 1};

  private:
    engine::Engine& engine_;
    engine::TweenPtr bg_, fg_;
};

// The daily game rewards: the row of days, on which the player finished a
// match (played) and which passed without one (missed), the time left of the
// day on UTC+3 and a button that doubles the day's reward through a rewarded
// advertisement (placement "daily"). The lobby server keeps the row and pays;
// the pop-up shows what the last LOBBY_DAILYREWARDS said.
class PopUpDailyGameRewards : public ui::Panel {
  public:
    static constexpr int kDays = 7;

    PopUpDailyGameRewards(const LobbyContext& lobby, economy::AdsBuilder* ads);
    void OnShow() override;
    void FixedUpdate() override;

    // Fills the row and shows the pop-up; `isNew` animates today's cell. A
    // row that does not fit the cells is refused with one log line (false).
    bool Build(int success, int fail, bool isNew);
    void DoubleReward();
    void Close();

    std::vector<DailyRewardItem*> dailyRewardItems;
    ui::Text* txMissedDays = nullptr;
    ui::Text* txTimeLeftForDay = nullptr;
    ui::Button* btnDailyDouble = nullptr;
    ui::Button* btnClose = nullptr;

  private:
    // What the lobby handler left since the last look.
    void TakeServerAnswers();
    void RefreshDouble();

    LobbyContext lobby_;
    economy::AdsBuilder* ads_;
    int shownSuccess_ = -1, shownFail_ = -1;
};
