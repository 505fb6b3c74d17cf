#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Sha256.h"

// Access tokens of the voice service. A token names what it allows (log in as
// an account, join a channel), who asks, the issuer and when it expires, and
// is signed with the token key: base64url(payload) "." base64url(HMAC-SHA256).
// The key never leaves this process in any other form.

namespace voice {

std::array<uint8_t, 32> Sha256(std::string_view data);
using engine::HmacSha256;
using engine::ToHex;
std::string Base64Url(std::string_view bytes);
std::optional<std::string> FromBase64Url(std::string_view text);

struct TokenClaims {
    std::string issuer;
    std::string action;   // "login" or "join"
    std::string subject;  // the account that asks (its address)
    std::string target;   // the channel address for "join", empty for "login"
    int64_t expiresUtcSec = 0;
    uint64_t serial = 0;  // makes two tokens of the same second differ
};

std::string MakeToken(const TokenClaims& claims, std::string_view key);
// The claims of a token whose signature matches `key`; none otherwise (also
// for a malformed token). Expiry is for the caller to check.
std::optional<TokenClaims> VerifyToken(std::string_view token, std::string_view key);

}  // namespace voice
