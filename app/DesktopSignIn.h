#pragma once
#include <map>
#include <string>

#include "engine/Services.h"

namespace app {

// Social sign-in on the desktop: there is no provider app to ask, so the
// provider's token comes from the environment (QUORVIX_GOOGLE_TOKEN,
// QUORVIX_FACEBOOK_TOKEN) or from a setting given at start-up. No token means
// the player cancelled. Apple is not offered here. Tokens are never logged.
class DesktopSignIn : public engine::SocialSignIn {
  public:
    // Tokens from settings, by provider; the environment wins over them.
    explicit DesktopSignIn(std::map<engine::SocialProviderKind, std::string> settings = {});
    void SignIn(engine::SocialProviderKind provider,
                std::function<void(engine::SignInResult)> done) override;
    void SignOut(engine::SocialProviderKind) override {}

    static const char* EnvironmentVariable(engine::SocialProviderKind provider);

  private:
    std::map<engine::SocialProviderKind, std::string> settings_;
};

}  // namespace app
