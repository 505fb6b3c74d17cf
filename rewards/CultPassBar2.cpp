/*
 * Lays out a bar of three blocks side by side: the logo with the multiplier, the season with its
 * level and experience, and the next reward. The constructor makes both looks of the first two
 * blocks once, and Build fills in the values and shows the look that fits isCultPassUser. Update
 * calls Build only when the shared cultBarBuilds counter differs from the value last seen, while
 * OnEnable renews just the texts.
 */
#include "rewards/CultPassBar2.h"

#include <algorithm>
#include <cstdio>

#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/LobbyViews.h"
#include "session/PopUpLevelUpPanel.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

namespace {
constexpr std::int64_t kMsPerMinute = 60 * 1000;
constexpr std::int64_t kMsPerDay = 24 * 60 * kMsPerMinute;
constexpr float kPad = 10;
constexpr float kSideWidth = 130;
// The width of a glyph of this font, on average, in ems: enough to keep the
// owner's season line on one line in every language.
constexpr float kGlyphEms = 0.6f;

// The size at which `text` fits on one line `width` wide, at most `size`.
float OneLineSize(const std::string& text, float width, float size) {
    std::size_t glyphs = 0;
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80) ++glyphs;  // one per UTF-8 character
    // Without this an empty text would divide by zero below.
    if (glyphs == 0) return size;
    // Twenty characters in a width of 360 give 360 / (20 * 0.6) = 30; a short text is held at
    // `size` instead of growing.
    return std::min(size, width / (static_cast<float>(glyphs) * kGlyphEms));
}
}  // namespace

std::string SeasonLeftText(const services::LanguageManager& lang, std::int64_t nowLocalMs,
                           std::int64_t endLocalMs) {
    // The end itself already counts as passed, so `left` is above zero from here on.
    if (nowLocalMs >= endLocalMs) return "-";
    const std::int64_t left = endLocalMs - nowLocalMs;
    if (left < kMsPerDay) {
        // Part minutes are dropped: 5,430,000 ms is 90 minutes and reads "01:30". Below one day
        // the highest value is "23:59", which fits the buffer with its terminator.
        const std::int64_t minutes = left / kMsPerMinute;
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(minutes / 60),
                      static_cast<int>(minutes % 60));
        return buf;
    }
    const std::int64_t days = left / kMsPerDay;
    // 75 days become "2" and "15". Exactly one day left also comes here, as "0" and "1".
    return lang.GetText("IDS_CULTLEFTDAYS",
                        {std::to_string(days / 30), std::to_string(days - days / 30 * 30)});
}

CultPassBar2::CultPassBar2(const LobbyContext& lobby, ui::Vec2 barSize)
    : ui::Node("cultPassBar2"), lobby_(lobby) {
    const auto& th = ui::theme();
    size = barSize;
    const float h = barSize.y - 2 * kPad;
    const float left = -barSize.x / 2 + kPad;
    // What remains after two side blocks and four gaps, one at each end and one on either side of
    // the middle. A bar 800 wide leaves 800 - 260 - 40 = 500.
    const float midWidth = barSize.x - 2 * kSideWidth - 4 * kPad;

    // The logo side: the season's logo over the multiplier.
    auto side = [&](const char* name, ui::Color face) -> ui::Image& {
        auto& s = ui::MakePanel(*this, name, {kSideWidth, h}, face);
        s.position = {left + kSideWidth / 2, 0};
        s.cornerRadius = th.radius.button;
        return s;
    };
    // Both looks take the same place; Build keeps one of them active.
    leftCult = &side("leftCult", th.color.rarity[3]);
    leftNonCult = &side("leftNonCult", th.color.panelList);
    auto logo = [&](ui::Image& parent, const char* name) {
        auto& l = parent.Add<ui::Image>(name);
        l.size = {kSideWidth - 20, kSideWidth - 20};
        l.position = {0, 25};
        l.preserveAspect = true;
        return &l;
    };
    CultLogo = logo(*leftCult, "CultLogo");
    CultLogo2 = logo(*leftNonCult, "CultLogo2");

    // The middle: the season's name on the look of its side, then the level,
    // the time left and the experience bar, the same for everyone.
    const float midX = left + kSideWidth + kPad + midWidth / 2;
    auto mid = [&](const char* name, ui::Color face) -> ui::Image& {
        auto& m = ui::MakePanel(*this, name, {midWidth, h}, face);
        m.position = {midX, 0};
        m.cornerRadius = th.radius.button;
        return m;
    };
    midCult = &mid("midCult", th.color.panelDark);
    midNonCult = &mid("midNonCult", th.color.panelList);
    auto season = [&](ui::Image& parent, const char* name) {
        auto& t = ui::MakeText(parent, name, th.font.detail, {midWidth - 20, 76}, {0, h / 2 - 42});
        return &t;
    };
    txtSeason = season(*midCult, "txtSeason");
    txtSeason2 = season(*midNonCult, "txtSeason2");
    // Kept as the upper limit, so that each BuildText fits the line starting from the full size
    // and not from one already reduced.
    seasonSize_ = th.font.detail;

    const float lineW = midWidth - 20;
    txtLv = &ui::MakeText(*this, "txtLv", th.font.detail, {lineW, 40}, {midX, -8});
    txtLeftDays = &ui::MakeText(*this, "txtLeftDays", th.font.detail, {lineW, 40}, {midX, -48});
    const float barW = 190;  // whole units: a rounded face drawn on half units shows its seams
    auto& track = ui::MakePanel(*this, "levelBar", {barW, 26}, th.color.barTrack);
    // Positions refer to centres here, so half the bar's width is added to bring its left edge to
    // the left edge of the text lines.
    track.position = {midX - lineW / 2 + barW / 2, -h / 2 + 24};
    track.cornerRadius = 12;  // round ends, no more than half its height
    imgCultLevelBar = &track.Add<ui::Image>("imgCultLevelBar");
    imgCultLevelBar->stretch = true;
    imgCultLevelBar->color = th.color.barLevel;
    imgCultLevelBar->cornerRadius = track.cornerRadius;
    imgCultLevelBar->fillMethod = ui::FillMethod::Horizontal;
    imgCultLevelBar->fillAmount = 0;
    // The text gets the rest of the line after the bar and a gap of 10, and is placed against the
    // line's right end. A line of 480 leaves 480 - 190 - 10 = 280.
    txtCultExp = &ui::MakeText(*this, "txtCultExp", th.font.small * 0.75f, {lineW - barW - 10, 40},
                               {midX + lineW / 2 - (lineW - barW - 10) / 2, -h / 2 + 24});

    // The multiplier on the logo's side, where a glance finds it.
    txtCultMultiplier = &ui::MakeText(*this, "txtCultMultiplier", th.font.small, {kSideWidth, 44},
                                      {left + kSideWidth / 2, -h / 2 + 28});

    // The next level's reward.
    auto& reward = ui::MakePanel(*this, "nextReward", {kSideWidth, h}, th.color.panelList);
    reward.position = {barSize.x / 2 - kPad - kSideWidth / 2, 0};
    reward.cornerRadius = th.radius.button;
    imgNextReward = &reward.Add<ui::Image>("imgNextReward");
    imgNextReward->size = {kSideWidth - 16, kSideWidth - 16};
    imgNextReward->preserveAspect = true;

    // Has to come last, since it writes through the widget pointers set above. It also takes over
    // the current counter, so the first Update does not build again without a new request.
    Build();
}

void CultPassBar2::OnEnable() {
    // The time left moves on without any request being counted, so it is read afresh when the bar
    // is shown.
    BuildText();
}

void CultPassBar2::Update(double) {
    // Comparing for difference lets several requests made between two frames end in a single
    // Build.
    if (lobby_.views.pass.cultBarBuilds == builds_) return;
    Build();
}

void CultPassBar2::BuildText() {
    const PlayerProfile& p = lobby_.account.profile;
    auto& lang = lobby_.language;
    const std::string season = lang.GetText("IDS_CULTSEASON", {std::to_string(p.CultSeason)});
    // Only the text of the look in use is written. The owner's is one line that may need
    // shrinking; the other breaks over two lines and keeps its size.
    if (p.isCultPassUser) {
        txtSeason->text = lang.GetText("IDS_CULTPASS") + " - " + season;
        txtSeason->fontSize = OneLineSize(txtSeason->text, txtSeason->size.x, seasonSize_);
    } else {
        txtSeason2->text = "<u>" + lang.GetText("IDS_CULTPASS") + "</u><br>" + season;
    }
    txtLeftDays->text = SeasonLeftText(lang, lobby_.engine.clock().WallLocalMs());
    const economy::PassCultSeason* table = lobby_.tables.SeasonAt(p.CultSeason);
    // A season the tables do not know counts as having no levels.
    const std::size_t levels = table ? table->PassCult.size() : 0;
    txtLv->text =
        lang.GetText("IDS_CULTLEVEL", {std::to_string(p.CultLevel), std::to_string(levels)});
}

void CultPassBar2::Build() {
    builds_ = lobby_.views.pass.cultBarBuilds;
    BuildText();
    const PlayerProfile& p = lobby_.account.profile;
    const economy::PassCultSeason* season = lobby_.tables.SeasonAt(p.CultSeason);
    const std::size_t levels = season ? season->PassCult.size() : 0;
    txtCultExp->text =
        std::to_string(p.CultExp) + "/" + std::to_string(p.CultLevelExp) + "<size=10>XP";
    imgCultLevelBar->fillAmount = LevelFill(p.CultExp, p.CultLevelExp);

    // The reward the next level brings; past the season's last level, the last.
    const economy::Sprite* next = nullptr;
    if (levels > 0) {
        // PassCult counts from zero, so the current level is also the index of the next level's
        // reward: level 3 reads entry 3, the fourth. With 50 entries, level 50 stays on entry 49.
        // A negative level is caught before the cast, which would turn it into a huge index.
        const std::size_t at =
            p.CultLevel < 0 ? 0 : std::min(static_cast<std::size_t>(p.CultLevel), levels - 1);
        next = &season->PassCult[at];
    }
    imgNextReward->sprite = next ? *next : "";
    // An entry without a sprite hides the picture, as does a season without levels.
    imgNextReward->SetActive(next != nullptr && !next->empty());

    const bool owner = p.isCultPassUser;
    txtCultMultiplier->text = owner ? "1.5x" : "1x";
    leftCult->SetActive(owner);
    midCult->SetActive(owner);
    leftNonCult->SetActive(!owner);
    midNonCult->SetActive(!owner);
    // An unknown season gives an empty logo, and the tests below then hide the picture on both
    // sides.
    const economy::Sprite logo = season ? season->MainLogo : "";
    (owner ? CultLogo : CultLogo2)->sprite = logo;
    CultLogo->SetActive(owner && !logo.empty());
    CultLogo2->SetActive(!owner && !logo.empty());
}
