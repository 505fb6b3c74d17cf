#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "session/SocialLogins.h"

namespace services {
class LanguageLabel;
}

// The settings screen: a general tab (language, music, sound, the help,
// privacy and terms pages) and an account tab (the name change for coins,
// the linked social accounts with link and unlink, log out). What it changes
// goes to the stored preferences, saved at once, or to the lobby server; it
// shows what the lobby told the client (balances, linked accounts) and
// follows the lobby views while it is on show.
class SettingsPanel : public ui::Panel {
  public:
    enum Tab { General, AccountTab };
    static constexpr int kTabs = 2;
    // What a name change costs; the server charges it, the screen only
    // refuses early.
    static constexpr std::int32_t kNickPrice = 15000;
    // The tab sprites: a tab's look says which is open.
    static constexpr const char* kTabActive = "tabActive";
    static constexpr const char* kTabPassive = "tabPassive";
    // The switches' sprites (the match's settings pop-up shows the same).
    static constexpr const char* MusicOn = "MusicOn";
    static constexpr const char* MusicOff = "MusicOff";
    static constexpr const char* SoundOn = "SoundOn";
    static constexpr const char* SoundOff = "SoundOff";

    enum class NickOutcome { Sent, TooLong, TooShort, BadCharacter, NotEnoughCoin };

    SettingsPanel(const LobbyContext& lobby, SocialLogins& socialLogins);
    void OnShow() override;
    void Update(double dt) override;

    void BackClick();
    void SwitchTab(int tab);
    // The language chooser: the list of every language file, each by its
    // own name and flag; a choice applies at once to every shown text.
    void OpenLanguageList();
    void CloseLanguageList();
    void ChangeLanguage(int i);
    // Toggle by the button's current sprite; saved at once.
    void MuteMusic(ui::Image& image);
    void MuteSound(ui::Image& image);
    // The trimmed name of `field` against the nick rules and the price; sent
    // (and the field cleared) when it passes, else the notice of the first
    // rule it breaks.
    NickOutcome ChangeNick(ui::TextInput& field);
    // 2 Google, 3 Facebook, in linking mode; other providers do nothing.
    void LogInAccount(int provider);
    // Asks the lobby to unlink `provider`.
    void LogOutAccount(int provider);
    // Leaves the account on this phone: the lobby connection closed, the
    // saved sign-in forgotten (written at once) and the registration screen.
    void LogOut();
    void RefreshLinkAccounts();
    void PrivacyClick();
    void TermsClick();
    void OpenFAQ();

    // One linked-account row: the provider's name, its bar (the account the
    // server shows, the unlink button) and, for the providers this screen can
    // link, the link button.
    struct LinkRow {
        std::uint8_t provider = 0;
        ui::Node* linkedBar = nullptr;
        ui::Text* txtMail = nullptr;
        ui::Button* btnUnlink = nullptr;
        ui::Button* btnLink = nullptr;     // none for Apple
        ui::Node* txtNotLinked = nullptr;  // Apple's row when nothing is linked
    };

    std::array<ui::Button*, kTabs> tabs{};
    std::array<const char*, kTabs> tabLook{};
    int lastTab = General;
    ui::Node* general = nullptr;
    ui::Node* account = nullptr;
    ui::Button* LanguageList = nullptr;
    ui::Image* imgLanguageFlag = nullptr;
    ui::Text* txtLanguageName = nullptr;
    ui::Image* LanguageOptions = nullptr;  // the open list
    ui::Button* btnMuteMusic = nullptr;
    ui::Image* imgMusic = nullptr;
    ui::Text* txtMusicState = nullptr;
    ui::Button* btnMuteSound = nullptr;
    ui::Image* imgSound = nullptr;
    ui::Text* txtSoundState = nullptr;
    ui::Button* btnOpenFAQ = nullptr;
    ui::Button* btnPrivacy = nullptr;
    ui::Button* btnTerms = nullptr;
    ui::TextInput* txtNewNick = nullptr;
    ui::Button* btnChangeNick = nullptr;
    std::array<LinkRow, 3> linkRows{};  // Google, Facebook, Apple
    ui::Button* btnLogOut = nullptr;

  private:
    void SetTab(int i, const char* look);
    void ShowSwitch(ui::Image& image, ui::Text& state, bool on, const char* onSprite,
                    const char* offSprite);
    void RefreshSwitches();
    void RefreshLanguage();
    void BuildGeneral();
    void BuildAccount();
    LinkRow& BuildLinkRow(ui::Node& parent, std::size_t index, std::uint8_t provider,
                          const char* nameKey, float y);

    LobbyContext lobby_;
    SocialLogins& socialLogins_;
    std::uint64_t seenLinkRefreshes_ = 0;
};
