#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Services.h"

class ServerLink;

// Wire values of the sign-in providers.
using SocialProvider = engine::SocialProviderKind;

// The glue between the outside sign-in services and the lobby messages. A
// completed sign-in becomes a Social sign-in message (or, in linking mode, a
// Link message on the signed-in connection). Tokens are credentials: they go
// to the lobby server and nowhere else, never into a log line.
class SocialLogins {
  public:
    SocialLogins(engine::SocialSignIn& signIn, ServerLink& link, std::string googleWebClientId);
    ~SocialLogins();
    SocialLogins(const SocialLogins&) = delete;
    SocialLogins& operator=(const SocialLogins&) = delete;

    std::string GoogleWebClientId;
    std::vector<std::string> FacebookPerms{"gaming_profile", "email"};
    // The provider and token of the last social sign-in (not of a link).
    SocialProvider regProvider = SocialProvider::Google;
    std::optional<std::string> regToken;

    // Start the provider's sign-in. `isLink`: the settings screen links the
    // provider to the account already signed in.
    void LoginGoogle(bool isLink);
    void LoginFacebook(bool isLink);

    // After a successful registration: sends Link with the remembered social
    // sign-in, if there was one, and forgets it (it belongs to that account).
    void LinkPendingRegistration();

    // Social sign-in: FT_LOGIN, LOGIN_SOCIAL, byte provider, str16 token.
    void SendSocialSignIn(SocialProvider provider, const std::string& token);
    // Link: FT_LOBBY, LOBBY_LINK, byte provider, str16 token.
    void SendLink(SocialProvider provider, const std::string& token);

  private:
    void Completed(SocialProvider provider, bool isLink, const engine::SignInResult& r);

    engine::SocialSignIn& signIn_;
    ServerLink& link_;
    // Completions that arrive after this object is gone are dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
