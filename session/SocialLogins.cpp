/*
 * Starts a provider's sign-in and turns the token it yields into a lobby message. Both logins end
 * in Completed, which sends a Link in linking mode and otherwise a social sign-in, whose provider
 * and token it remembers. LinkPendingRegistration later uses up that remembered pair once.
 */
#include "session/SocialLogins.h"

#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Lobby.h"
#include "protocol/Login.h"
#include "session/ServerLink.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {
const char* ProviderName(SocialProvider p) {
    switch (p) {
        case SocialProvider::Apple:
            return "Apple";
        case SocialProvider::Google:
            return "Google";
        case SocialProvider::Facebook:
            return "Facebook";
    }
    return "?";
}
}  // namespace

SocialLogins::SocialLogins(engine::SocialSignIn& signIn, ServerLink& link,
                           std::string googleWebClientId)
    : GoogleWebClientId(std::move(googleWebClientId)), signIn_(signIn), link_(link) {}

SocialLogins::~SocialLogins() = default;

void SocialLogins::LoginGoogle(bool isLink) {
    // E-mail, id token and profile; the sign-in back end is configured with
    // GoogleWebClientId.
    std::weak_ptr<int> alive = alive_;
    // alive_ dies with this object, so the weak pointer has to be checked before anything is
    // reached through `this`.
    signIn_.SignIn(SocialProvider::Google, [this, alive, isLink](engine::SignInResult r) {
        if (alive.expired()) return;
        Completed(SocialProvider::Google, isLink, r);
    });
}

void SocialLogins::LoginFacebook(bool isLink) {
    auto& signIn = signIn_;
    // A fresh login every time, so the token belongs to whoever signs in now.
    signIn.SignOut(SocialProvider::Facebook);
    std::weak_ptr<int> alive = alive_;
    signIn.SignIn(SocialProvider::Facebook, [this, alive, isLink](engine::SignInResult r) {
        if (alive.expired()) return;
        Completed(SocialProvider::Facebook, isLink, r);
    });
}

void SocialLogins::Completed(SocialProvider provider, bool isLink, const engine::SignInResult& r) {
    if (!r.ok) {
        // Failed or cancelled: nothing is sent and nothing is shown.
        engine::Log("SocialLogins: {} sign-in ended without a token", ProviderName(provider));
        return;
    }
    // Linking returns before the remembered sign-in is touched, so a token still pending from an
    // earlier one survives.
    if (isLink) {
        SendLink(provider, r.token);
        return;
    }
    SendSocialSignIn(provider, r.token);
    // Remembered without waiting for the server's answer; a later social sign-in overwrites it.
    regProvider = provider;
    regToken = r.token;
}

void SocialLogins::LinkPendingRegistration() {
    if (!regToken) return;
    SendLink(regProvider, *regToken);
    // With the token gone, a second call sends nothing.
    regToken.reset();
}

void SocialLogins::SendSocialSignIn(SocialProvider provider, const std::string& token) {
    // The enumerator's number goes out as the provider byte, so renumbering SocialProvider would
    // change the message.
    link_.SendLobby(protocol::Encode(protocol::login::SocialRequest{
        .provider = static_cast<uint8_t>(provider), .token = token}));
}

void SocialLogins::SendLink(SocialProvider provider, const std::string& token) {
    link_.SendLobby(protocol::Encode(
        protocol::lobby::LinkRequest{.provider = static_cast<uint8_t>(provider), .token = token}));
}
