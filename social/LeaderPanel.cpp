/*
 * Builds the leaderboard once, in the constructor, and replays its entrance each time it is shown.
 * The ten places hang from the top edge and the own row from the bottom, all reached through
 * rankRows. OnShow moves rows and button to their hidden positions and slides them back to the
 * resting ones set at construction.
 */
#include "social/LeaderPanel.h"

#include <string>

#include "services/LanguageLabel.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "ui/Theme.h"

namespace {
constexpr float kRowTop = -260;  // first place, from the top edge
constexpr float kRowStep = 130;
constexpr float kOwnRowY = 115;  // the own row, from the bottom edge
constexpr float kOwnRowHidden = -150;
constexpr float kBackX = 90;
constexpr float kBackHidden = -90;
}  // namespace

LeaderPanel::LeaderPanel(const LobbyContext& lobby)
    : ui::Panel("leaderPanel", lobby.engine), navigator_(lobby.navigator) {
    stretch = true;
    auto& title = Add<services::LanguageLabel>("txtTitle", lobby.language, "IDS_LEADERBOARD",
                                               ui::theme().font.heading);
    title.anchor = {0.5f, 1};
    title.position = {0, -120};
    title.size = {800, 120};

    auto& list = Add<ui::Node>("rankRows");
    list.stretch = true;
    for (std::size_t i = 0; i < rankRows.size(); ++i) {
        auto& row = list.Add<RankListRow>(std::to_string(i));
        if (i < kPlaces) {
            row.anchor = {0.5f, 1};
            // Place 1 sits at -260 and place 10 at -260 - 9 * 130 = -1430.
            row.position = {0, kRowTop - kRowStep * static_cast<float>(i)};
        } else {
            row.anchor = {0.5f, 0};
            row.position = {0, kOwnRowY};
            row.color = ui::theme().color.rowOwn;
        }
        rankRows[i] = &row;
    }

    btnBack = &Add<ui::Button>("btnBack", "btnBack");
    btnBack->anchor = {0, 1};
    btnBack->size = {140, 140};
    btnBack->position = {kBackX, -120};
    btnBack->AddListener([this] { BackClick(); });
    navigator_.SetBackKey(*this, [this] { BackClick(); });
}

RankListRow* LeaderPanel::Place(int place) const {
    // Place 11 is refused too, although that slot exists: it holds the own row.
    if (place < 1 || place > static_cast<int>(kPlaces)) return nullptr;
    return rankRows[static_cast<std::size_t>(place - 1)];
}

void LeaderPanel::OnShow() {
    // Tweens left from an earlier showing would otherwise pull on the same positions.
    KillTweens();
    auto& tweens = engine().tweens();
    // Places slide in from alternate sides, one after another.
    for (std::size_t i = 0; i < kPlaces; ++i) {
        RankListRow& row = *rankRows[i];
        row.position.x = i % 2 == 0 ? -1080.0f : 1080.0f;
        // The tenth row starts at 0.9 s and arrives at 1.4 s, so the own row, moving from 1.0 to
        // 1.25 s, overlaps the last places.
        Own(tweens.MoveX(row, 0, 0.5)->SetDelay(0.1 * static_cast<double>(i)));
    }
    RankListRow& own = OwnRow();
    own.position.y = kOwnRowHidden;
    Own(tweens.MoveY(own, kOwnRowY, 0.25)->SetDelay(1.0));
    btnBack->position.x = kBackHidden;
    Own(tweens.MoveX(*btnBack, kBackX, 0.25)->SetDelay(1.25));
}

void LeaderPanel::BackClick() {
    navigator_.Back<GameModePanel>();
}
