#pragma once
#include <cstdint>
#include <vector>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

class PassRowNew;

// The two reward tracks: the level pass (one reward per player level) and
// the season's cult pass (one per cult level), each a list of rows from the
// content's pictures, unlocked up to the player's level on that track. The
// cult page sells the pass and, on the first locked row, the next level. The
// server hands out every reward; the screen only shows where the player
// stands and sends the two purchases.
class PassPanel : public ui::Panel {
  public:
    enum Page { LevelPass = 0, CultPass = 1 };
    static constexpr std::int32_t kCultPassPrice = 85;  // gems

    explicit PassPanel(const LobbyContext& lobby);
    // Opens on the page the main menu asked for.
    void OnShow() override;
    // Follows what the lobby asked of it: a page refresh after cult levels
    // were gained, a title refresh after every cult pass update.
    void Update(double dt) override;

    // 0 the level pass, 1 the cult pass; another page shows no rows.
    void SwitchPage(int page);
    void RefreshTitle();
    // Every row again, in place, for the levels as they are now.
    void RefreshPage();
    // The buy-pass button: 85 gems.
    void CultPassBuy();
    void BackClick();
    // Destroys every row.
    void Clear();

    std::vector<PassRowNew*> pageItems;
    ui::ScrollList* passRowList = nullptr;
    ui::Node* CultPassPanel = nullptr;  // the pass's details: never left open by a title refresh
    ui::Image* TitleLevel = nullptr;
    ui::Image* TitleCultPass = nullptr;
    ui::Button* btnBuyPass = nullptr;
    ui::Text* txtTitle = nullptr;
    ui::Image* imgPack = nullptr;
    bool isCultPage = false;
    // Where the player stands on the open track, under the title.
    ui::Text* txtLevelNow = nullptr;
    ui::Image* sliderLevel = nullptr;
    ui::Text* txtSeason = nullptr;
    ui::Text* txtCultLevel = nullptr;
    ui::Image* sliderCultLevel = nullptr;
    ui::Text* txtMultiplier = nullptr;
    ui::Text* txtGem = nullptr;

  private:
    LobbyContext lobby_;
    std::uint64_t seenPage_ = 0, seenTitle_ = 0;
};
