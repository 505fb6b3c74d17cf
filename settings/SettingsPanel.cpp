/*
 * Builds the settings screen and carries out what its controls ask for. The constructor creates
 * the nodes of both tabs once; afterwards the refresh methods copy the current language, the
 * stored sound switches and the linked accounts into them, on every showing and after a change.
 * Name changes and unlinking go out as lobby messages, linking goes through the social sign-in,
 * and none of them alters the account data here. The linked accounts instead follow a counter in
 * the shared lobby views, which the screen compares on each update. Logging out ends the
 * connection, clears what belonged to the player and opens the registration screen.
 */
#include "settings/SettingsPanel.h"

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "net/Define.h"
#include "net/FPacket.h"
#include "protocol/Lobby.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "services/SoundPrefs.h"
#include "session/Account.h"
#include "session/ClientOptions.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/RegisterPanel.h"
#include "session/Screens.h"
#include "session/ServerLink.h"
#include "session/Sounds.h"
#include "ui/Factories.h"

namespace Define = FTServerCore::Define;

namespace {

constexpr float kRowWidth = 1000;
// The nick rules of registration: 4 to 12 characters once trimmed.
constexpr std::size_t kNickMinLength = 4;
constexpr std::size_t kNickMaxLength = 12;
// Names asked for and not yet answered that the screen remembers; a player
// tapping on and on without an answer does not grow the list for ever.
constexpr std::size_t kNickChangesKept = 8;

// Text of nothing but white space comes back empty, which ChangeNick then refuses as too short.
// Spaces inside the name stay.
std::string TrimNick(const std::string& s) {
    const char* ws = " \t\n\v\f\r";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    const std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// The search goes on behind the inserted text, so a replacement is never searched again. An empty
// `from` would be found at every position and the loop would not end; it must hold at least one
// character.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t pos = s.find(from); pos != std::string::npos;
         pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

// The rule lowers without Turkish rules, so the dotted capital and the
// dotless small i pass it; the wire carries them as the plain letters.
std::string WireNick(std::string nick) {
    ReplaceAll(nick, "\xC4\xB0", "I");
    ReplaceAll(nick, "\xC4\xB1", "i");
    return nick;
}
// Serves both as the distance from one language row to the next and as the unit of the list's
// height, so the two stay in step.
constexpr float kOptionHeight = 110;

struct TabSpec {
    const char* name;
    const char* key;
};
// The position in this table is the tab number that the button passes to SwitchTab, so the order
// here has to agree with General and AccountTab.
constexpr TabSpec kTabSpecs[SettingsPanel::kTabs] = {
    {"btnGeneral", "IDS_SETTINGSGENERAL"},
    {"btnAccount", "IDS_SETTINGSACCOUNT"},
};

// A dark plate across the screen that groups a row's controls.
ui::Image& Plate(ui::Node& parent, const char* name, float y, float height) {
    // Anchor and pivot are both the top centre, so y is where the plate's upper edge lies below
    // the parent's top. The language row at -360 with height 150 ends at -510, and the music row
    // at -530 leaves a gap of 20.
    auto& p = ui::MakePanel(parent, name, {kRowWidth, height});
    p.anchor = {0.5f, 1};
    p.pivot = {0.5f, 1};
    p.position = {0, y};
    p.cornerRadius = ui::theme().radius.panel;
    return p;
}

// A caption at the left of a plate.
services::LanguageLabel& RowCaption(ui::Node& plate, const char* name,
                                    services::LanguageManager& lang, const char* key, float x,
                                    float y, float width) {
    // Hangs from the plate's top left corner but is centred on its own height: y = -75 puts the
    // caption in the middle of a plate 150 high.
    auto& l = ui::MakeLabel(plate, name, lang, key, ui::theme().font.caption, {width, 100}, {x, y});
    l.anchor = {0, 1};
    l.pivot = {0, 0.5f};
    l.halign = ui::HAlign::Left;
    return l;
}

}  // namespace

SettingsPanel::SettingsPanel(const LobbyContext& lobby, SocialLogins& socialLogins)
    : ui::Panel("settingsPanel", lobby.engine), lobby_(lobby), socialLogins_(socialLogins) {
    const auto& th = ui::theme();
    stretch = true;
    auto& ground = Add<ui::Image>("imgBackGround");
    ground.stretch = true;
    ground.color = th.color.screenBackground;
    ground.raycastTarget = true;

    auto& title = ui::MakeLabel(*this, "txtTitle", lobby.language, "IDS_SETTINGS", th.font.heading,
                                {600, 120}, {0, -120});
    title.anchor = {0.5f, 1};

    auto& btnBack = Add<ui::Button>("btnBack", "btnBack");
    btnBack.anchor = {0, 1};
    btnBack.size = {140, 140};
    btnBack.position = {90, -120};
    btnBack.AddListener([this] { BackClick(); });

    for (int i = 0; i < kTabs; ++i) {
        // Two tabs give the centres -255 and 255; at a width of 490 each, a gap of 20 remains
        // between them.
        auto& b = ui::MakeButton(*this, kTabSpecs[i].name, lobby.language, kTabSpecs[i].key,
                                 {-255.0f + 510.0f * static_cast<float>(i), -270}, {490, 110},
                                 th.buttonForm);
        b.anchor = {0.5f, 1};
        // The number is captured by value, since the loop variable is gone by the time of a tap.
        b.AddListener([this, i] { SwitchTab(i); });
        tabs[static_cast<std::size_t>(i)] = &b;
    }

    // Which build this is, for a player writing to the help centre.
    auto& version = ui::MakeText(*this, "txtVersion", th.font.small, {900, 80}, {0, 90});
    version.anchor = {0.5f, 0};
    version.text = lobby.language.GetText("IDS_SETTINGSVERSION", {std::to_string(Define::VERSION)});

    // The two tab bodies fill the same area, and SwitchTab shows one of them at a time. Both must
    // exist before BuildGeneral and BuildAccount, which hang their rows on them.
    general = &Add<ui::Node>("general");
    general->stretch = true;
    account = &Add<ui::Node>("account");
    account->stretch = true;
    BuildGeneral();
    BuildAccount();

    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
}

void SettingsPanel::BuildGeneral() {
    const auto& th = ui::theme();
    auto& lang = lobby_.language;

    auto& language = Plate(*general, "rowLanguage", -360, 150);
    RowCaption(language, "txtLanguage", lang, "IDS_SETTINGSLANGUAGE", 40, -75, 400);
    LanguageList =
        &ui::MakeButton(language, "LanguageList", {-40, -75}, {500, 110}, th.buttonPanel);
    LanguageList->anchor = {1, 1};
    LanguageList->pivot = {1, 0.5f};
    LanguageList->AddListener([this] { OpenLanguageList(); });
    imgLanguageFlag = &LanguageList->Add<ui::Image>("imgFlag");
    imgLanguageFlag->anchor = {0, 0.5f};
    imgLanguageFlag->position = {60, 0};
    imgLanguageFlag->size = {80, 56};
    imgLanguageFlag->preserveAspect = true;
    txtLanguageName = &ui::MakeText(*LanguageList, "txtName", th.font.body, {300, 100}, {70, 0});
    txtLanguageName->halign = ui::HAlign::Left;
    auto& arrow = ui::MakeText(*LanguageList, "txtArrow", th.font.body, {60, 100}, {-45, 0});
    arrow.anchor = {1, 0.5f};
    arrow.text = "\xE2\x96\xBC";  // a downward triangle: the list opens below

    // A switch row: its caption, and a button carrying the state's picture
    // and word. Suffix "Music" names rowMusic, txtMusic, btnMuteMusic, imgMusic.
    auto switchRow = [&](const std::string& what, const char* key, float y, ui::Button*& button,
                         ui::Image*& image, ui::Text*& state) {
        // Creates the row and stores its button, picture and state text in the members passed by
        // reference. Picture and word stay blank until RefreshSwitches fills them.
        auto& plate = Plate(*general, ("row" + what).c_str(), y, 150);
        RowCaption(plate, ("txt" + what).c_str(), lang, key, 40, -75, 500);
        button = &ui::MakeButton(plate, "btnMute" + what, {-40, -75}, {320, 110}, th.buttonPanel);
        button->anchor = {1, 1};
        button->pivot = {1, 0.5f};
        image = &button->Add<ui::Image>("img" + what);
        image->anchor = {0, 0.5f};
        image->position = {70, 0};
        image->size = {80, 80};
        state = &ui::MakeText(*button, "txtState", th.font.body, {180, 100}, {55, 0});
    };
    switchRow("Music", "IDS_MUSIC", -530, btnMuteMusic, imgMusic, txtMusicState);
    switchRow("Sound", "IDS_SOUND", -700, btnMuteSound, imgSound, txtSoundState);
    // Has to come after switchRow, which sets btnMuteMusic. The picture is passed along because
    // MuteMusic reads the present state from it.
    btnMuteMusic->AddListener([this] { MuteMusic(*imgMusic); });
    btnMuteSound->AddListener([this] { MuteSound(*imgSound); });

    auto pageButton = [&](const char* name, const char* key, float y) {
        // The button belongs to `general`, so its address stays good after the lambda returns. The
        // three pages are 170 apart at a height of 140, which leaves 30 between them.
        auto& b = ui::MakeButton(*general, name, lang, key, {0, y}, {kRowWidth, 140}, th.button);
        b.anchor = {0.5f, 1};
        return &b;
    };
    btnOpenFAQ = pageButton("btnOpenFAQ", "IDS_SETTINGSHELP", -1000);
    btnOpenFAQ->AddListener([this] { OpenFAQ(); });
    btnPrivacy = pageButton("btnPrivacy", "IDS_SETTINGSPRIVACY", -1170);
    btnPrivacy->AddListener([this] { PrivacyClick(); });
    btnTerms = pageButton("btnTerms", "IDS_SETTINGSTERMS", -1340);
    btnTerms->AddListener([this] { TermsClick(); });

    // The open list lies over the rows below the chooser, so it is built
    // last; the back key and a tap beside it close it.
    LanguageOptions = &Add<ui::Image>("LanguageOptions");
    // The layer is a child of the screen, not of `general`, so hiding the general tab does not
    // hide it. That is why SwitchTab closes the list itself.
    LanguageOptions->stretch = true;
    LanguageOptions->color = th.color.backdrop;
    LanguageOptions->color.a = th.popUp.dim;
    LanguageOptions->raycastTarget = true;
    // Added before the list, so the list lies above it and a tap on a language row does not land
    // on the closer.
    auto& closer = ui::MakeButton(*LanguageOptions, "btnCloseList", {0, 0}, {0, 0});
    closer.stretch = true;
    closer.color = th.color.invisible;
    closer.AddListener([this] { CloseLanguageList(); });
    auto& list = ui::MakePanel(*LanguageOptions, "list", {540, kOptionHeight});
    list.anchor = {0.5f, 1};
    list.pivot = {0.5f, 1};
    // Centred under the chooser: the plate's right edge is at 500, the button ends 40 before it
    // and is 500 wide, so its middle is 500 - 40 - 250 = 210. The height set above is only a
    // start; OpenLanguageList sets the real one.
    list.position = {210, -445};
    list.cornerRadius = th.radius.panel;
    LanguageOptions->SetActive(false);
    engine().SetBackLayer(*LanguageOptions, [this] { CloseLanguageList(); });
}

void SettingsPanel::BuildAccount() {
    const auto& th = ui::theme();
    auto& lang = lobby_.language;

    auto& nick = Plate(*account, "rowNick", -360, 470);
    RowCaption(nick, "txtChangeNick", lang, "IDS_SETTINGSNICK", 40, -70, 520);
    auto& price = ui::MakeLabel(nick, "txtNickPrice", lang, "IDS_SETTINGSNICKPRICE", th.font.body,
                                {340, 100}, {-110, -70});
    price.anchor = {1, 1};
    price.pivot = {1, 0.5f};
    price.halign = ui::HAlign::Right;
    auto& coin = nick.Add<ui::Image>("imgCoin", "iconCoin");
    coin.anchor = {1, 1};
    coin.position = {-70, -70};
    coin.size = {60, 60};
    coin.preserveAspect = true;
    txtNewNick = &nick.Add<ui::TextInput>("txtNewNick");
    txtNewNick->anchor = {0, 1};
    txtNewNick->pivot = {0, 0.5f};
    txtNewNick->position = {40, -200};
    txtNewNick->size = {600, 110};
    // Wider than the 12 characters the rule allows, so a name with spaces around it can still be
    // typed; ChangeNick judges the length after trimming.
    txtNewNick->characterLimit = 24;
    btnChangeNick = &ui::MakeButton(nick, "btnChangeNick", lang, "IDS_SETTINGSCHANGE", {-40, -200},
                                    {300, 110}, th.buttonForm);
    btnChangeNick->anchor = {1, 1};
    btnChangeNick->pivot = {1, 0.5f};
    btnChangeNick->AddListener([this] { ChangeNick(*txtNewNick); });
    auto& rule = ui::MakeLabel(nick, "txtNickRule", lang, "IDS_NICKRULE", th.font.small, {920, 150},
                               {0, -350});
    rule.anchor = {0.5f, 1};

    auto& links = Plate(*account, "rowLinks", -870, 600);
    auto& head = ui::MakeLabel(links, "txtLinkedAccounts", lang, "IDS_SETTINGSLINKED",
                               th.font.caption, {920, 100}, {0, -70});
    head.anchor = {0.5f, 1};
    BuildLinkRow(links, 0, static_cast<std::uint8_t>(SocialProvider::Google), "IDS_SETTINGSGOOGLE",
                 -200);
    BuildLinkRow(links, 1, static_cast<std::uint8_t>(SocialProvider::Facebook),
                 "IDS_SETTINGSFACEBOOK", -340);
    BuildLinkRow(links, 2, static_cast<std::uint8_t>(SocialProvider::Apple), "IDS_SETTINGSAPPLE",
                 -480);

    btnLogOut = &ui::MakeButton(*account, "btnLogOut", lang, "IDS_SETTINGSLOGOUT", {0, -1580},
                                {kRowWidth, 130}, th.buttonDialogDanger);
    btnLogOut->anchor = {0.5f, 1};
    btnLogOut->AddListener([this] { LogOut(); });
}

SettingsPanel::LinkRow& SettingsPanel::BuildLinkRow(ui::Node& parent, std::size_t index,
                                                    std::uint8_t provider, const char* nameKey,
                                                    float y) {
    const auto& th = ui::theme();
    auto& lang = lobby_.language;
    // The row lives in linkRows, and its index only picks the slot. RefreshLinkAccounts goes by
    // the provider stored in it, so each provider should fill one slot.
    LinkRow& row = linkRows[index];
    row.provider = provider;
    // Whatever is neither Google nor Facebook is named Apple here, so a further provider needs a
    // branch of its own, or its nodes would carry Apple's names.
    const std::string suffix =
        provider == static_cast<std::uint8_t>(SocialProvider::Google)     ? "Google"
        : provider == static_cast<std::uint8_t>(SocialProvider::Facebook) ? "Facebook"
                                                                          : "Apple";
    RowCaption(parent, ("txt" + suffix).c_str(), lang, nameKey, 40, y, 220);

    // The bar covers x 270 to 740 of the plate, between the caption, which ends at 260, and the
    // link button, which starts at 760. Bar and button can therefore be visible together.
    auto& bar = ui::MakePanel(parent, "linked" + suffix, {470, 110}, th.color.panelList);
    bar.anchor = {0, 1};
    bar.pivot = {0, 0.5f};
    bar.position = {270, y};
    bar.cornerRadius = th.radius.button;
    row.linkedBar = &bar;
    row.txtMail = &ui::MakeText(bar, "txtMail", th.font.detail, {280, 100}, {20, 0});
    row.txtMail->anchor = {0, 0.5f};
    row.txtMail->pivot = {0, 0.5f};
    row.txtMail->halign = ui::HAlign::Left;
    row.btnUnlink = &ui::MakeButton(bar, "btnUnlink", lang, "IDS_SETTINGSUNLINK", {-10, 0},
                                    {160, 90}, th.buttonPanel);
    row.btnUnlink->anchor = {1, 0.5f};
    row.btnUnlink->pivot = {1, 0.5f};
    // Captures the provider's value and not the row, so the listener depends on nothing local to
    // this method.
    row.btnUnlink->AddListener([this, provider] { LogOutAccount(provider); });

    // A row gets either the "not linked" label or a link button, never both. RefreshLinkAccounts
    // tests each pointer before using it.
    if (provider == static_cast<std::uint8_t>(SocialProvider::Apple)) {
        // Sign in with Apple is offered on the phones that have it; here the
        // row only shows a link made there.
        auto& none = ui::MakeLabel(parent, "txtNotLinked" + suffix, lang, "IDS_SETTINGSNOTLINKED",
                                   th.font.body, {470, 100}, {270, y});
        none.anchor = {0, 1};
        none.pivot = {0, 0.5f};
        none.halign = ui::HAlign::Left;
        row.txtNotLinked = &none;
    } else {
        const ui::ButtonStyle& style = provider == static_cast<std::uint8_t>(SocialProvider::Google)
                                           ? th.buttonGoogle
                                           : th.buttonFacebook;
        row.btnLink = &ui::MakeButton(parent, "btnLink" + suffix, lang, "IDS_SETTINGSLINK",
                                      {-40, y}, {200, 110}, style);
        row.btnLink->anchor = {1, 1};
        row.btnLink->pivot = {1, 0.5f};
        row.btnLink->AddListener([this, provider] { LogInAccount(provider); });
    }
    return row;
}

void SettingsPanel::OnShow() {
    // The screen is built once and shown many times, so each showing starts with the list closed
    // and the first tab open, and everything that may have changed meanwhile is read again.
    CloseLanguageList();
    // Taken over before the accounts are drawn below, so Update does not draw the same state a
    // second time.
    seenLinkRefreshes_ = lobby_.views.linkedAccountsRefreshes;
    SwitchTab(General);
    RefreshLanguage();
    RefreshSwitches();
    RefreshLinkAccounts();
}

void SettingsPanel::Update(double) {
    // The lobby handler counts the changes of the linked accounts; the
    // screen follows them while it is on show.
    if (lobby_.views.linkedAccountsRefreshes != seenLinkRefreshes_) {
        seenLinkRefreshes_ = lobby_.views.linkedAccountsRefreshes;
        RefreshLinkAccounts();
    }
}

void SettingsPanel::BackClick() {
    CloseLanguageList();
    lobby_.navigator.Back<MainPanel>();
}

void SettingsPanel::SetTab(int i, const char* look) {
    // `look` is expected to be kTabActive or kTabPassive; anything other than kTabActive gets the
    // colour of a tab that is off.
    tabLook[static_cast<std::size_t>(i)] = look;
    const auto& c = ui::theme().color;
    tabs[static_cast<std::size_t>(i)]->color = look == kTabActive ? c.tabOn : c.tabOff;
}

void SettingsPanel::SwitchTab(int tab) {
    // A number outside the tabs is ignored before anything is changed, so lastTab keeps its value
    // and SetTab never indexes past the arrays.
    if (tab < 0 || tab >= kTabs) return;
    lastTab = tab;
    for (int i = 0; i < kTabs; ++i) SetTab(i, i == tab ? kTabActive : kTabPassive);
    CloseLanguageList();
    general->SetActive(tab == General);
    account->SetActive(tab == AccountTab);
}

// ---------------------------------------------------------------- language

void SettingsPanel::RefreshLanguage() {
    auto& lang = lobby_.language;
    const auto& codes = lang.supportedLanguages;
    // The code's position in supportedLanguages is also the index into languageNames, so both
    // lists must keep the same order. When the code is not found, or the names are fewer than the
    // codes, the raw code is shown without a flag.
    const auto it = std::find(codes.begin(), codes.end(), lang.currentLanguage);
    const auto i = static_cast<std::size_t>(it - codes.begin());
    const bool known = it != codes.end() && i < lang.languageNames.size();
    txtLanguageName->text = known ? lang.languageNames[i].name : lang.currentLanguage;
    imgLanguageFlag->sprite = known ? lang.languageNames[i].flag : "";
    txtNewNick->placeholder = lang.GetText("IDS_NICKNAME");
    // Unlike the labels, the version line is a plain text with a number put into it, so it has to
    // be composed again in the new language.
    FindAs<ui::Text>("txtVersion")->text =
        lang.GetText("IDS_SETTINGSVERSION", {std::to_string(Define::VERSION)});
}

void SettingsPanel::OpenLanguageList() {
    const auto& th = ui::theme();
    auto& list = *LanguageOptions->FindAs<ui::Image>("list");
    // The rows are built afresh on each opening, so the highlighted one matches the current
    // language; without this step the old rows would remain beneath the new. Closing only hides
    // them, so a row whose listener is just running is not destroyed under it.
    list.DestroyChildren();
    const auto& names = lobby_.language.languageNames;
    // Three languages give a height of 330. An empty list keeps the height of one row.
    list.size.y = kOptionHeight * static_cast<float>(std::max<std::size_t>(names.size(), 1));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& current = lobby_.language.currentLanguage;
        // The bounds test covers a name that has no code at its position; such a row is simply not
        // highlighted.
        const bool chosen = i < lobby_.language.supportedLanguages.size() &&
                            lobby_.language.supportedLanguages[i] == current;
        // Row i is centred half a row below its upper edge: -55 for the first, -165 for the
        // second. At a height of 100, a gap of 10 remains between rows.
        auto& b = ui::MakeTextButton(
            list, std::to_string(i), "", {0, -kOptionHeight * (static_cast<float>(i) + 0.5f)},
            {520, kOptionHeight - 10}, chosen ? th.buttonForm : th.buttonPanel);
        b.anchor = {0.5f, 1};
        auto& flag = b.Add<ui::Image>("imgFlag", names[i].flag);
        flag.anchor = {0, 0.5f};
        flag.position = {60, 0};
        flag.size = {80, 56};
        flag.preserveAspect = true;
        auto& name = ui::MakeText(b, "txtName", th.font.body, {360, 100}, {50, 0});
        name.halign = ui::HAlign::Left;
        name.text = names[i].name;
        const int index = static_cast<int>(i);
        b.AddListener([this, index] { ChangeLanguage(index); });
    }
    // These buttons are new on each opening, so the click sound has to be attached each time,
    // after the last row has been added.
    lobby_.sounds.AttachClickSound(list);
    // Brings the layer above everything else on the screen, the tab buttons included.
    LanguageOptions->SetAsLastSibling();
    LanguageOptions->SetActive(true);
}

void SettingsPanel::CloseLanguageList() {
    // Closing a closed list changes nothing, so the other methods call this without asking whether
    // it is open.
    if (LanguageOptions) LanguageOptions->SetActive(false);
}

void SettingsPanel::ChangeLanguage(int i) {
    CloseLanguageList();
    // The labels follow by themselves; what the screen fills from the texts
    // itself is filled again.
    lobby_.language.ChangeCurrentLanguage(i);
    // Both refreshes read their texts from the language manager, so they must follow the change of
    // language. The linked accounts need none: their rows show mail text and labels.
    RefreshLanguage();
    RefreshSwitches();
}

// ---------------------------------------------------------------- music and sound

void SettingsPanel::ShowSwitch(ui::Image& image, ui::Text& state, bool on, const char* onSprite,
                               const char* offSprite) {
    // The sprite is more than a picture: MuteMusic and MuteSound read it back to learn whether the
    // switch is on.
    image.sprite = on ? onSprite : offSprite;
    state.text = lobby_.language.GetText(on ? "IDS_ON" : "IDS_OFF");
    // The picture sits directly on its button, which is coloured along with it. With any other
    // parent the cast gives null and only the picture and the word change.
    if (auto* face = dynamic_cast<ui::Button*>(image.parent())) {
        const auto& c = ui::theme().color;
        face->color = on ? c.buttonPrimary : c.buttonSecondary;
    }
}

void SettingsPanel::RefreshSwitches() {
    // The stored preferences decide what is shown, not the mute state of the audio sources, so a
    // handler must store its change before it calls this.
    auto& prefs = engine().prefs();
    ShowSwitch(*imgMusic, *txtMusicState, services::SoundPrefs::MusicOpen(prefs), MusicOn,
               MusicOff);
    ShowSwitch(*imgSound, *txtSoundState, services::SoundPrefs::SoundOpen(prefs), SoundOn,
               SoundOff);
}

void SettingsPanel::MuteMusic(ui::Image& image) {
    // `open` is the state before the tap. With music on, the sprite is not MusicOff, so `open` is
    // true: false is stored, the source is muted and the refresh shows MusicOff. The next tap
    // finds `open` false and reverses all three.
    const bool open = image.sprite != MusicOff;
    services::SoundPrefs::SetMusicOpen(engine().prefs(), !open);
    // The preference alone does not silence a source that is already playing, so the source is
    // switched here as well.
    lobby_.sounds.audioSource.SetMute(open);
    RefreshSwitches();
}

void SettingsPanel::MuteSound(ui::Image& image) {
    const bool open = image.sprite != SoundOff;
    services::SoundPrefs::SetSoundOpen(engine().prefs(), !open);
    // Mutes the match's source only. The interface's one-shots have a source of their own, and
    // PlayOneShot checks the game-sound setting for them.
    lobby_.sounds.gameAudio.SetMute(open);
    RefreshSwitches();
}

// ---------------------------------------------------------------- account

SettingsPanel::NickOutcome SettingsPanel::ChangeNick(ui::TextInput& field) {
    std::string nick = TrimNick(field.text());
    // The length is taken after trimming and in the measure the packet uses. 4 and 12 pass, 3 and
    // 13 are refused.
    const std::size_t length = FTServerCore::FPacket::WireLength(nick);
    const char* refusal = nullptr;
    NickOutcome outcome = NickOutcome::Sent;
    // The first rule broken decides the notice: length, then characters, then coins. A name that
    // is too short is thus reported as such even when the player also lacks the coins.
    if (length > kNickMaxLength) {
        refusal = "IDS_NOTICENICKLENGTHBIGGER";
        outcome = NickOutcome::TooLong;
    } else if (length < kNickMinLength) {
        refusal = "IDS_NOTICENICKLENGTHLOWER";
        outcome = NickOutcome::TooShort;
    } else if (!RegisterPanel::ValidateNick(nick)) {
        refusal = "IDS_NOTICENICKCHARACTER";
        outcome = NickOutcome::BadCharacter;
    } else if (lobby_.account.profile.Coin < kNickPrice) {
        refusal = "IDS_NOTENOUGHCOIN";
        outcome = NickOutcome::NotEnoughCoin;
    }
    // On a refusal nothing is sent or remembered, and the field keeps its text so that the player
    // can correct it.
    if (refusal) {
        lobby_.navigator.Notice(lobby_.language.GetText(refusal));
        return outcome;
    }
    // Converted only after the checks, so they judge the name as typed. The list below and the
    // message then carry the same spelling, which the matching of the answer relies on.
    nick = WireNick(nick);
    // The answer is applied only for a name asked for (the lobby handler
    // matches it against this list).
    auto& asked = lobby_.views.nickChangesAsked;
    // With eight names waiting, a ninth pushes out the oldest, and an answer to that one no longer
    // finds its entry.
    if (asked.size() >= kNickChangesKept) asked.pop_front();
    asked.push_back(nick);
    // No coins are taken and no name is changed here; the profile stays as it is when the request
    // leaves.
    lobby_.link.SendLobby(protocol::Encode(protocol::lobby::ChangeNameRequest{.nick = nick}));
    field.SetText("");
    return NickOutcome::Sent;
}

void SettingsPanel::LogInAccount(int provider) {
    // `true` asks for linking to the account already signed in instead of a new sign-in. Any other
    // provider, Apple included, does nothing.
    if (provider == static_cast<int>(SocialProvider::Facebook)) {
        socialLogins_.LoginFacebook(true);
    } else if (provider == static_cast<int>(SocialProvider::Google)) {
        socialLogins_.LoginGoogle(true);
    }
}

void SettingsPanel::LogOutAccount(int provider) {
    // The provider travels as one byte. Without this test the cast would turn 256 into 0 and -1
    // into 255, and so name another provider.
    if (provider < 0 || provider > 255) return;
    // The row is left alone here; it changes once the linked accounts do and their counter moves.
    lobby_.link.SendLobby(protocol::Encode(
        protocol::lobby::UnlinkRequest{.provider = static_cast<std::uint8_t>(provider)}));
}

void SettingsPanel::RefreshLinkAccounts() {
    const auto& linked = lobby_.account.linkedAccounts;
    // The map holds the mail text by provider. A provider found there shows its bar and the mail;
    // one that is missing hides the bar and clears the text, so no former player's address stays
    // in the node.
    for (LinkRow& row : linkRows) {
        const auto it = linked.find(row.provider);
        const bool on = it != linked.end();
        row.linkedBar->SetActive(on);
        row.txtMail->text = on ? it->second : "";
        // The link button stays visible when linked but takes no taps, so a second link for the
        // same provider cannot be started from here.
        if (row.btnLink) row.btnLink->interactable = !on;
        if (row.txtNotLinked) row.txtNotLinked->SetActive(!on);
    }
}

void SettingsPanel::LogOut() {
    // The order matters: the connection ends first, then the saved sign-in and the player's data
    // are cleared, and the registration screen opens last, onto a state without a player. The
    // social token is dropped too, or LinkPendingRegistration would link it to the next account
    // registered.
    CloseLanguageList();
    ServerLink& link = lobby_.link;
    // Closed on the client's request: no lost-connection pop-up follows, and
    // nothing the old session still had queued reaches the next one.
    if (link.ServerLobby) {
        link.ServerLobby->Disconnect();
        link.DropLeftovers(*link.ServerLobby);
    }
    // An answer still being waited for will not come on a closed connection; left in place, the
    // wait could run out and be handled as a lost connection.
    link.StopWaiting();
    // The saved sign-in goes first, written at once: a client that dies from
    // here on starts at the registration screen.
    lobby_.account.SaveID("", "");
    lobby_.account.profile = PlayerProfile{};
    lobby_.account.Friends.clear();
    lobby_.account.linkedAccounts.clear();
    // Moves the counter because the accounts were emptied here and not by a message, so whoever
    // follows it draws the rows again.
    ++lobby_.views.linkedAccountsRefreshes;
    // A late answer to a name the former player asked for must not find a match in the next
    // session.
    lobby_.views.nickChangesAsked.clear();
    // A social sign-in remembered for a registration belongs to the player
    // who just left.
    socialLogins_.regToken.reset();
    txtNewNick->SetText("");
    // Find can give null, in which case there is no form to empty. Otherwise the form is cleared
    // before it comes into view.
    if (auto* reg = lobby_.navigator.Find<RegisterPanel>()) reg->Clear();
    engine::Log("settings: logged out; the saved account is forgotten");
    lobby_.navigator.Open<RegisterPanel>();
}

// ---------------------------------------------------------------- pages

void SettingsPanel::PrivacyClick() {
    CloseLanguageList();
    lobby_.navigator.Open<PrivacyPanel>();
}

void SettingsPanel::TermsClick() {
    CloseLanguageList();
    lobby_.navigator.Open<TermsPanel>();
}

void SettingsPanel::OpenFAQ() {
    const ClientOptions& o = lobby_.options;
    // Only the exact code "tr-tr" selects the Turkish page; every other language gets the general
    // one.
    const std::string& page =
        lobby_.language.currentLanguage == "tr-tr" ? o.helpCentrePageTurkish : o.helpCentrePage;
    // A build without a page address ignores the tap. When the platform can't open the page, that
    // is only logged and the player sees no notice.
    if (page.empty()) return;
    if (!engine().platform().OpenURL(page)) engine::Log("settings: the help page did not open");
}
