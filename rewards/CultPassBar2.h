#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

namespace services {
class LanguageManager;
}

// The cult pass bar of the main menu: the season, the time left in it, the
// cult level with its experience bar, the next level's reward and the
// multiplier the pass gives. A pass owner sees the gold side (leftCult,
// midCult), everyone else the plain one with the pass named as an offer
// (leftNonCult, midNonCult). It keeps nothing: every value is read from the
// player profile when it is built, which the lobby asks for by counting
// lobbyViews.pass.cultBarBuilds. The tap that opens the cult pass belongs to
// the main menu's button the bar sits in.
class CultPassBar2 : public ui::Node {
  public:
    // The season ends at this local time, 30 September 2023, 23:59:59, as
    // milliseconds since 1970 on the local clock.
    static constexpr std::int64_t kSeasonEndLocalMs = 1696118399000;

    CultPassBar2(const LobbyContext& lobby, ui::Vec2 size);

    // The texts, then the level, its bar, the next reward and the owner's look.
    void Build();
    // The season's name and the time left: also whenever the bar is shown.
    void BuildText();

    void OnEnable() override;
    void Update(double dt) override;

    ui::Text* txtSeason = nullptr;   // a pass owner's: "Cult Pass - Season 1"
    ui::Text* txtSeason2 = nullptr;  // the others': the pass underlined, the season below
    ui::Image* CultLogo = nullptr;
    ui::Image* CultLogo2 = nullptr;
    ui::Text* txtLv = nullptr;
    ui::Text* txtLeftDays = nullptr;
    ui::Text* txtCultExp = nullptr;
    ui::Text* txtCultMultiplier = nullptr;
    ui::Image* imgNextReward = nullptr;
    ui::Image* imgCultLevelBar = nullptr;  // the fill of the level bar
    ui::Image* leftCult = nullptr;
    ui::Image* leftNonCult = nullptr;
    ui::Image* midCult = nullptr;
    ui::Image* midNonCult = nullptr;

  private:
    LobbyContext lobby_;
    std::uint64_t builds_ = 0;
    float seasonSize_ = 0;
};

// What the bar says of the time left from `nowLocalMs` until the season's
// end: "-" once it has passed, "hh:mm" in its last day, else the months of
// 30 days and the days left over in the text of IDS_CULTLEFTDAYS.
std::string SeasonLeftText(const services::LanguageManager& lang, std::int64_t nowLocalMs,
                           std::int64_t endLocalMs = CultPassBar2::kSeasonEndLocalMs);
