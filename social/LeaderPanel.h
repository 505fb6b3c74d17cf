#pragma once
#include <array>
#include <cstddef>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "social/RankListRow.h"

// The leaderboard: the ten best players and, last, the player's own row.
// The lobby fills the rows whenever rankings arrive, shown or not.
class LeaderPanel : public ui::Panel {
  public:
    static constexpr std::size_t kPlaces = 10;

    explicit LeaderPanel(const LobbyContext& lobby);
    void OnShow() override;
    // Back to the game-mode screen; the device's back key does the same, as on
    // every other screen below the main menu.
    void BackClick();

    // Row of place 1..10; nothing for any other place.
    RankListRow* Place(int place) const;
    RankListRow& OwnRow() const { return *rankRows[kPlaces]; }

    // Ten places, then the player's own row.
    std::array<RankListRow*, kPlaces + 1> rankRows{};
    ui::Button* btnBack = nullptr;

  private:
    Navigator& navigator_;
};
