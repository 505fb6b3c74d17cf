/*
 * Runs the screen where a player signs in through a provider or registers a nick with the lobby
 * server. Two groups slide up from below the screen, and the nick field, its rule and its button
 * are moved along with the form group. OnShow resets both groups to hidden and slides the social
 * one in; the switch methods swap them. SignIn hands the field's text to Register, which checks
 * it, sends it and locks the form until CancelSignIn or Clear unlocks it.
 */
#include "session/RegisterPanel.h"

#include <algorithm>

#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Login.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "services/TextCase.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "session/ServerLink.h"
#include "ui/Factories.h"
#include "ui/PopUpNoticePanel.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {

// Both limits are inclusive and apply to the trimmed nick, in the units FPacket::WireLength
// counts: 4 and 12 pass, 3 and 13 are refused.
constexpr size_t kNickMin = 4;
constexpr size_t kNickMax = 12;

// Cuts white space from both ends and keeps it inside. For "  Ana1 " b is 2 and e is 5, so
// substr(2, 4) gives "Ana1". Text of nothing but white space returns empty before e is looked up.
std::string Trim(const std::string& s) {
    const char* ws = " \t\n\v\f\r";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// The search goes on behind the inserted text, so a replacement is not searched again. `from` must
// not be empty, because an empty string matches at every position.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

ui::Button& MakeButton(ui::Node& parent, const char* name, services::LanguageManager& lang,
                       const char* key, ui::Vec2 pos, const ui::ButtonStyle& style) {
    return ui::MakeButton(parent, name, lang, key, pos, {760, 120}, style);
}

}  // namespace

RegisterPanel::RegisterPanel(const LobbyContext& lobby, SocialLogins& socialLogins)
    : ui::Panel("registerPanel", lobby.engine), lobby_(lobby), socialLogins_(socialLogins) {
    stretch = true;
    color = ui::theme().color.screenBackground;
    auto& lang = lobby.language;

    auto& title = Add<ui::Text>("txtTitle", "QUORVIX", ui::theme().font.logo);
    title.bold = true;
    title.size = {1000, 200};
    title.anchor = {0.5f, 1};
    title.position = {0, -420};

    LanguageList = &Add<ui::Dropdown>("LanguageList");
    LanguageList->size = {420, 100};
    LanguageList->anchor = {1, 1};
    LanguageList->pivot = {1, 1};
    LanguageList->position = {-40, -60};
    // A placeholder is plain text, not a label the manager refreshes: it is
    // set again after the switch so the hint reads in the new language.
    LanguageList->onValueChanged = [this](int i) {
        lobby_.language.ChangeCurrentLanguage(i);
        RefreshPlaceholder();
    };

    // Both groups hang from their top edge below the screen's bottom edge.
    auto makeGroup = [this](const char* name) -> ui::Node& {
        auto& g = Add<ui::Node>(name);
        g.size = {1000, 600};
        g.anchor = {0.5f, 0};
        g.pivot = {0.5f, 1};
        // With the pivot on the top edge and a height of 600, y = -600 keeps the group wholly
        // below the screen, while kShown = 600 rests its bottom edge on the screen's bottom.
        g.position = {0, kHidden};
        return g;
    };

    SocialLogin = &makeGroup("SocialLogin");
    btnSigninGoogle = &MakeButton(*SocialLogin, "btnSigninGoogle", lang, "IDS_SIGNINGOOGLE",
                                  {0, 200}, ui::theme().buttonGoogle);
    btnSigninFacebook = &MakeButton(*SocialLogin, "btnSigninFacebook", lang, "IDS_SIGNINFACEBOOK",
                                    {0, 60}, ui::theme().buttonFacebook);
    btnAppleLogin = &MakeButton(*SocialLogin, "btnAppleLogin", lang, "IDS_SIGNINAPPLE", {0, -80},
                                ui::theme().buttonApple);
    btnSwitchToRegister = &MakeButton(*SocialLogin, "btnSwitchToRegister", lang, "IDS_CHOOSENICK",
                                      {0, -220}, ui::theme().buttonForm);
    btnSigninGoogle->AddListener([this] { SigninGoogle(); });
    btnSigninFacebook->AddListener([this] { SigninFacebook(); });
    // Sign in with Apple is not offered on this platform.
    btnAppleLogin->AddListener([] {});
    // Choosing a nick here uses no provider, unless an earlier sign-in is
    // still to be linked after the registration.
    btnSwitchToRegister->AddListener([this] {
        ShowLogo(socialLogins_.regToken ? std::optional(socialLogins_.regProvider) : std::nullopt);
        SwitchToRegister();
    });

    SocialRegister = &makeGroup("SocialRegister");
    auto& formTitle = SocialRegister->Add<services::LanguageLabel>(
        "txtChooseNick", lang, "IDS_CHOOSENICK", ui::theme().font.popUpMessage);
    formTitle.size = {900, 100};
    formTitle.position = {0, 230};
    socialRegisterLogo = &SocialRegister->Add<ui::Node>("socialRegisterLogo");
    socialRegisterLogo->size = {120, 120};
    socialRegisterLogo->position = {-420, 230};
    logoApple = &socialRegisterLogo->Add<ui::Image>("logoApple", "logoApple");
    logoFacebook = &socialRegisterLogo->Add<ui::Image>("logoFacebook", "logoFacebook");
    logoGoogle = &socialRegisterLogo->Add<ui::Image>("logoGoogle", "logoGoogle");
    for (ui::Image* logo : {logoApple, logoFacebook, logoGoogle}) {
        logo->size = {120, 120};
        logo->SetActive(false);
    }

    txtNickName = &Add<ui::TextInput>("txtNickName");
    txtNickName->size = {760, 120};
    txtNickName->anchor = {0.5f, 0};
    // The rule the form holds a nick to, before the first refusal says it.
    txtNickRule =
        &Add<services::LanguageLabel>("txtNickRule", lang, "IDS_NICKRULE", ui::theme().font.small);
    txtNickRule->size = {860, 100};
    txtNickRule->anchor = {0.5f, 0};
    RefreshPlaceholder();
    btnSignIn = &MakeButton(*this, "btnSignIn", lang, "IDS_SIGNIN", {}, ui::theme().buttonForm);
    btnSignIn->anchor = {0.5f, 0};
    btnSignIn->AddListener([this] { SignIn(); });
    // Reads the form group and moves the field, the rule and the button, so it comes after all
    // four are made.
    SyncForm();
    // The first screen has nowhere to go back to; only the nick form closes,
    // and not while its nick is on its way to the server.
    lobby.navigator.SetBackKey(*this, [this] {
        if (formShown_ && txtNickName->interactable) BackToLogin();
    });
}

// Must run after each change of SocialRegister's y, or the three controls stay behind. At y = 600
// they sit at 400, 290 and 170; at -600 they sit at -800, -910 and -1030, out of sight.
void RegisterPanel::SyncForm() {
    // The form's controls sit where they would inside SocialRegister.
    txtNickName->position = {0, SocialRegister->position.y - 200};
    txtNickRule->position = {0, SocialRegister->position.y - 310};
    btnSignIn->position = {0, SocialRegister->position.y - 430};
}

void RegisterPanel::RefreshPlaceholder() {
    txtNickName->placeholder = lobby_.language.GetText("IDS_NICKNAME");
}

void RegisterPanel::OnShow() {
    // The language may have changed elsewhere while the screen was away.
    RefreshPlaceholder();
    auto& tweens = engine().tweens();
    // A slide still running would move the groups again after the reset, so both are stopped
    // before their positions are set.
    tweens.KillTarget(*SocialLogin);
    tweens.KillTarget(*SocialRegister);
    SocialLogin->position.y = kHidden;
    SocialRegister->position.y = kHidden;
    SyncForm();
    formShown_ = false;

    auto& lang = lobby_.language;
    LanguageList->options.clear();
    for (const auto& o : lang.languageNames) LanguageList->options.push_back({o.name, o.flag});
    const auto& codes = lang.supportedLanguages;
    const auto it = std::find(codes.begin(), codes.end(), lang.currentLanguage);
    // The index found among the language codes selects an entry made from languageNames, so both
    // lists must keep the same order. A current language that is not listed selects entry 0.
    // WithoutNotify keeps this from calling onValueChanged and switching the language.
    LanguageList->SetValueWithoutNotify(it == codes.end() ? 0 : int(it - codes.begin()));

    SwitchToLogin();
}

// Moves only the social group and leaves formShown_ alone, so the form must be down already, as
// OnShow makes sure. BackToLogin is the way from an open form.
void RegisterPanel::SwitchToLogin() {
    auto& tweens = engine().tweens();
    tweens.KillTarget(*SocialLogin);
    tweens.MoveY(*SocialLogin, kShown, 0.25)->SetDelay(0.25)->SetOwner(this);
}

void RegisterPanel::SwitchToRegister() {
    // Whatever slide is still on its way (the one of OnShow) gives way.
    auto& tweens = engine().tweens();
    tweens.KillTarget(*SocialLogin);
    tweens.KillTarget(*SocialRegister);
    // The social group leaves from 0.1 to 0.35 and the form enters from 0.3 to 0.55, so the two
    // overlap only briefly.
    tweens.MoveY(*SocialLogin, kHidden, 0.25)->SetDelay(0.1)->SetOwner(this);
    tweens.MoveY(*SocialRegister, kShown, 0.25)
        ->SetDelay(0.3)
        ->SetOwner(this)
        ->OnUpdate([this] { SyncForm(); })
        ->OnComplete([this] { SyncForm(); });
    // Set at once rather than at the end of the slide, so the back key can already reverse a form
    // on its way in.
    formShown_ = true;
}

void RegisterPanel::BackToLogin() {
    auto& tweens = engine().tweens();
    tweens.KillTarget(*SocialLogin);
    tweens.KillTarget(*SocialRegister);
    tweens.MoveY(*SocialRegister, kHidden, 0.25)
        ->SetDelay(0.1)
        ->SetOwner(this)
        ->OnUpdate([this] { SyncForm(); })
        ->OnComplete([this] { SyncForm(); });
    tweens.MoveY(*SocialLogin, kShown, 0.25)->SetDelay(0.3)->SetOwner(this);
    formShown_ = false;
}

void RegisterPanel::SignIn() {
    Register(txtNickName->text());
}

bool RegisterPanel::ValidateNick(const std::string& Nick) {
    // Lowered the same on every device, so a capital I is an i everywhere
    // (Turkish rules would make it a dotless ı and refuse it).
    const std::string lower = services::Utf8ToLower(Nick, false);
    // Bytes of letters outside ASCII fall in neither range, so a nick such as "josé" is refused.
    // An empty nick would pass, so the length check in Register has to come first.
    return std::all_of(lower.begin(), lower.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// Register: FT_LOGIN, LOGIN_REGISTER, str16 nick, str16 device id, str16 "" (unused).
RegisterPanel::Outcome RegisterPanel::Register(const std::string& Nick) {
    // The checks run in order, too long, too short, then characters; the first failure shows its
    // notice and returns before any connection is made. ValidateNick lowers only its own copy, so
    // "Ana1" is sent as "Ana1".
    std::string nick = Trim(Nick);
    const size_t length = FPacket::WireLength(nick);
    if (length > kNickMax) {
        lobby_.navigator.Notice(lobby_.language.GetText("IDS_NOTICENICKLENGTHBIGGER"));
        return Outcome::TooLong;
    }
    if (length < kNickMin) {
        lobby_.navigator.Notice(lobby_.language.GetText("IDS_NOTICENICKLENGTHLOWER"));
        return Outcome::TooShort;
    }
    if (!ValidateNick(nick)) {
        lobby_.navigator.Notice(lobby_.language.GetText("IDS_NOTICENICKCHARACTER"));
        return Outcome::BadCharacter;
    }
    auto& lobby = lobby_.link.Lobby();
    // A failed connect is only logged and the steps below still run, so Outcome::Sent means the
    // nick passed the checks, not that the server received it.
    if (!lobby.Connect()) engine::Log("Register: lobby unreachable ({})", lobby.LastError());
    ReplaceAll(nick, "\xC4\xB0", "I");  // İ
    ReplaceAll(nick, "\xC4\xB1", "i");  // ı
    lobby.Send(protocol::Encode(protocol::login::RegisterRequest{
        .nick = nick, .deviceId = engine().platform().DeviceUniqueIdentifier(), .reserved = ""}));
    // Keeps the player from sending twice. The back key handler reads this flag too, so the form
    // cannot be left until CancelSignIn sets it again.
    txtNickName->interactable = false;
    btnSignIn->interactable = false;
    lobby_.navigator.ShowPopUp<PopUpConPanel>();
    return Outcome::Sent;
}

void RegisterPanel::CancelSignIn() {
    txtNickName->interactable = true;
    btnSignIn->interactable = true;
}

void RegisterPanel::Clear() {
    txtNickName->SetText("");
    CancelSignIn();
}

// An empty optional equals none of the providers, so it hides all three logos.
void RegisterPanel::ShowLogo(std::optional<SocialProvider> p) {
    logoApple->SetActive(p == SocialProvider::Apple);
    logoFacebook->SetActive(p == SocialProvider::Facebook);
    logoGoogle->SetActive(p == SocialProvider::Google);
}

void RegisterPanel::SigninGoogle() {
    auto& lobby = lobby_.link.Lobby();
    if (!lobby.Connect()) engine::Log("Google sign-in: lobby unreachable ({})", lobby.LastError());
    ShowLogo(SocialProvider::Google);
    socialLogins_.LoginGoogle(false);
}

void RegisterPanel::SigninFacebook() {
    auto& lobby = lobby_.link.Lobby();
    if (!lobby.Connect())
        engine::Log("Facebook sign-in: lobby unreachable ({})", lobby.LastError());
    ShowLogo(SocialProvider::Facebook);
    socialLogins_.LoginFacebook(false);
}
