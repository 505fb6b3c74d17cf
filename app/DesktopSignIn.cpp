/*
 * Looks for a provider's token in the environment and then in the settings, and hands the outcome
 * to the callback before SignIn returns.
 */
#include "app/DesktopSignIn.h"

#include <cstdlib>

#include "engine/Log.h"

namespace app {

DesktopSignIn::DesktopSignIn(std::map<engine::SocialProviderKind, std::string> settings)
    : settings_(std::move(settings)) {}

const char* DesktopSignIn::EnvironmentVariable(engine::SocialProviderKind provider) {
    switch (provider) {
        case engine::SocialProviderKind::Google:
            return "QUORVIX_GOOGLE_TOKEN";
        case engine::SocialProviderKind::Facebook:
            return "QUORVIX_FACEBOOK_TOKEN";
        case engine::SocialProviderKind::Apple:
            return nullptr;
    }
    return nullptr;
}

void DesktopSignIn::SignIn(engine::SocialProviderKind provider,
                           std::function<void(engine::SignInResult)> done) {
    engine::SignInResult result;
    if (const char* var = EnvironmentVariable(provider)) {
        const char* env = std::getenv(var);
        // A variable that is set but empty counts as unset, so the setting still gets its turn.
        if (env && *env) {
            result = {true, env};
        } else if (auto it = settings_.find(provider);
                   it != settings_.end() && !it->second.empty()) {
            result = {true, it->second};
        } else {
            engine::Log("social sign-in: no token in {}, treated as cancelled", var);
        }
    }
    // An untouched result is passed on when no token was found. Apple ends up here directly, since
    // without a variable name its settings are not consulted.
    if (done) done(std::move(result));
}

}  // namespace app
