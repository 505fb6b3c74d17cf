#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "session/LobbyViews.h"

namespace services {
class LanguageManager;
}

// One row of the quest pop-up: the task's text (its key "IDS_QUEST" and the
// quest type, with the target count and the role's icon), the progress as
// "current/target" on a plate whose colour tells open, finished and collected
// apart, and the row's fixed reward of coins and experience.
class QuestBar2 : public ui::Image {
  public:
    QuestBar2(std::string name, services::LanguageManager& language);
    // False, with one log line, when the quest's text key or role is not in
    // its table: the row is then left empty.
    bool UpdateQuest(int QuestType, int curCount, int destCount, int role, bool collected, int coin,
                     int xp);
    void Empty();
    // Words the description again from the kept quest (the language may
    // have changed since).
    void Reword();
    bool IsEmpty() const { return empty_; }

    enum class State { Open, Finished, Collected };
    State state = State::Open;

    std::uint8_t questType = 0, destCount = 0, role = 0;
    ui::Text* questDesc = nullptr;
    ui::Text* questCount = nullptr;
    ui::Text* questCoin = nullptr;
    ui::Text* questExp = nullptr;
    ui::Image* imgCount = nullptr;
    ui::Image* imgCoin = nullptr;
    ui::Image* imgExp = nullptr;
    ui::Image* imgCoinC = nullptr;  // the marks over the two rewards once collected
    ui::Image* imgExpC = nullptr;

  private:
    services::LanguageManager& language_;
    bool empty_ = true;
};

// The quests: a row per quest the lobby sent, the countdowns to the daily and
// the weekly reset on UTC+3, and the collect button, which claims every
// finished quest at once (LOBBY_QUEST, byte 0). The lobby server counts,
// resets and pays; the pop-up shows its last quest list.
class PopUpQuest : public ui::Panel {
  public:
    static constexpr int kRows = static_cast<int>(LobbyViews::kQuestBars);
    // The reward a row shows: rows 0 to 2 are the day's quests, the rest the week's.
    static int CoinOfRow(int num) { return num < 3 ? 50 : 200; }
    static int ExpOfRow(int num) { return num < 3 ? 500 : 2000; }

    explicit PopUpQuest(const LobbyContext& lobby);
    void OnShow() override;
    void Update(double dt) override;
    void FixedUpdate() override;

    void QuestInfo(int num, int questType, int curCount, int destCount, int role, bool collected);
    void Empty(int num);
    // The collect button works exactly while some quest is finished and not collected.
    void SetCollectable(bool value);
    void Collect();
    void Close();

    std::vector<QuestBar2*> questBars;
    ui::Button* btnCollect = nullptr;
    ui::Text* txtDailyTime = nullptr;
    ui::Text* txtWeeklyTime = nullptr;
    ui::Button* btnClose = nullptr;

  private:
    void ShowQuests();
    void MarkQuestButton();

    LobbyContext lobby_;
    LobbyViews::Quests shown_{};
};
