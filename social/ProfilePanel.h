#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/EmoteBar.h"
#include "session/LobbyContext.h"
#include "shop/ShopCatalogue.h"

// The player's own profile screen: the locker of owned cosmetics in five tabs
// (masks, frames, backgrounds, emotes, tombs), each tile equipping what it
// shows, and the profile page (level, rank and rating, favourite role, win
// ratio, chalices, the "about" text and whether others see the level or the
// rank). It keeps no copy of the profile: it shows what the lobby views hold
// when it opens and follows them while it is on show.
class ProfilePanel : public ui::Panel {
  public:
    static constexpr int kTabs = 6;
    enum Page { Masks, Frames, Backgrounds, Emotes, Tombs, ProfilePage };
    // The tab looks, as the shop's: the open one "on", the others "off".
    static constexpr const char* kBtnOn = "btnOn";
    static constexpr const char* kBtnOff = "btnOff";
    // The level/rank toggle chosen, and the other one.
    static constexpr ui::Color kToggleOn{63 / 255.0f, 243 / 255.0f, 147 / 255.0f, 1};
    static constexpr ui::Color kToggleOff{1, 1, 1, 1};

    ProfilePanel(const LobbyContext& lobby, ShopCatalogue catalogue);
    void OnShow() override;
    void Update(double dt) override;

    // 0..5 as Page; -1 re-opens the last page. Rebuilds the grid every time.
    void SwitchPage(int num);
    void BackClick();

    // What the lobby handler tells the screen, through the lobby views.
    void SetName(const std::string& text);
    void SetLevel(std::int32_t n);
    void SetLevelExp();  // the bar fills to Exp / LevelExp over 2 s
    void SetLevelPercent(float p);
    void SetRank(std::uint8_t rank, std::int32_t elo);
    void SetBestRole(std::uint8_t role);
    void SetWinRatio(std::int16_t ratio);
    void SetMaskPreview(int i);
    void SetFrame(int i);
    void SetBackGround(int i);
    void SetChalice(std::int32_t n);
    void SetAbout(const std::string& text);
    void SetSelectedLevelRank(int flag);
    void ScrollToTop();
    void LevelUp();
    void LoadUpperEmotes();

    // Others see the level (0) or the rank (1).
    void UpdateLevelRank(int num);
    // Sends the about field, its banned words masked.
    void UpdateAbout();
    void ShopChaliceClick();
    void NotReady();

    int lastPage = 0;
    std::vector<ui::Button*> pageItems;
    std::array<ui::Button*, kTabs> tabs{};
    std::array<const char*, kTabs> tabLook{};
    ui::ScrollList* itemGrid = nullptr;

    // The upper area: the profile card, or the emote bar over the emote tab.
    ui::Node* upperProfile = nullptr;
    ui::Image* imgBackGround = nullptr;
    ui::Image* imgMask = nullptr;
    ui::Image* imgFrame = nullptr;
    ui::Text* txtName = nullptr;
    ui::Text* txtLevel = nullptr;  // the header's
    ui::Image* sliderLevel = nullptr;
    ui::Image* imgRank = nullptr;  // the header's
    ui::Node* UpperEmoteList = nullptr;
    std::array<ui::Image*, kEmoteSlots> emoteSlots{};

    // The lower profile page.
    ui::Image* profilePage = nullptr;
    ui::Text* txtLevelLower = nullptr;
    ui::Image* imgRankLower = nullptr;
    ui::Text* txtElo = nullptr;
    ui::Image* sliderElo = nullptr;
    ui::Text* txtBestRole = nullptr;
    ui::Text* txtWinRatio = nullptr;
    ui::Text* txtChalice = nullptr;
    ui::TextInput* inputAbout = nullptr;
    ui::Button* btnShowLevel = nullptr;
    ui::Button* btnShowRank = nullptr;

  private:
    void BuildUpper();
    void BuildTabs();
    void BuildProfilePage();
    void SetTab(int i, const char* look);
    // Everything the lobby views hold, as on opening.
    void ShowAll();

    LobbyContext lobby_;
    ShopCatalogue catalogue_;
    engine::TweenPtr levelFill_;
    // What the views said when the screen last looked.
    std::uint64_t seenRedraws_ = 0, seenEmoteReloads_ = 0, seenOwned_ = 0;
    std::int32_t shownLevel_ = 0;
    float shownFill_ = -1;
    std::string shownAbout_;
};
