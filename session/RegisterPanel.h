#pragma once
#include <optional>
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"
#include "session/SocialLogins.h"

// The registration screen: a new player signs in with Google or Facebook, or
// chooses a nick. Two groups slide in and out from below: SocialLogin (the
// social sign-in buttons) and SocialRegister (the nick form, with the logo of
// the provider whose account will be linked). The form's input and button sit
// directly on the screen and follow SocialRegister as it slides.
class RegisterPanel : public ui::Panel {
  public:
    enum class Outcome { Sent, TooLong, TooShort, BadCharacter };

    RegisterPanel(const LobbyContext& lobby, SocialLogins& socialLogins);

    void OnShow() override;

    // The form's button: Register with the nick field's text.
    void SignIn();
    // Validates the nick (trimmed) and sends Register; a refusal shows its notice.
    Outcome Register(const std::string& Nick);
    // After lowering, only a-z and 0-9.
    static bool ValidateNick(const std::string& Nick);
    void CancelSignIn();
    void Clear();
    void SigninGoogle();
    void SigninFacebook();
    void SwitchToLogin();
    void SwitchToRegister();
    // The back key's way out of the nick form: the form slides down and the
    // social sign-in buttons come back, as SwitchToRegister in reverse.
    void BackToLogin();
    bool FormShown() const { return formShown_; }

    ui::Dropdown* LanguageList = nullptr;
    ui::Node* SocialLogin = nullptr;
    ui::Node* SocialRegister = nullptr;
    ui::Button* btnSigninGoogle = nullptr;
    ui::Button* btnSigninFacebook = nullptr;
    ui::Button* btnAppleLogin = nullptr;
    ui::Button* btnSwitchToRegister = nullptr;
    ui::Node* socialRegisterLogo = nullptr;
    ui::Image* logoApple = nullptr;
    ui::Image* logoFacebook = nullptr;
    ui::Image* logoGoogle = nullptr;
    ui::TextInput* txtNickName = nullptr;
    ui::Button* btnSignIn = nullptr;
    ui::Text* txtNickRule = nullptr;  // the nick rule, under the nick field

    static constexpr float kHidden = -600;
    static constexpr float kShown = 600;

  private:
    void SyncForm();
    void RefreshPlaceholder();
    // None: no provider is used, no logo.
    void ShowLogo(std::optional<SocialProvider> p);
    LobbyContext lobby_;
    SocialLogins& socialLogins_;
    bool formShown_ = false;
};
