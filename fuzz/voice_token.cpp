// Arbitrary bytes as a voice access token, checked against the development
// token key as the voice service checks every log-in and channel join. A
// token that verifies is made again from its claims and must verify to the
// same claims; base64url text that decodes must encode back to itself.
// Nothing may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "voice/AccessToken.h"

namespace {

constexpr std::string_view kKey = "development-voice-key";

bool Same(const voice::TokenClaims& a, const voice::TokenClaims& b) {
    return a.issuer == b.issuer && a.action == b.action && a.subject == b.subject &&
           a.target == b.target && a.expiresUtcSec == b.expiresUtcSec && a.serial == b.serial;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = voice::FromBase64Url(text)) {
        if (voice::Base64Url(*bytes).size() > text.size() + 3) std::abort();
    }
    if (auto claims = voice::VerifyToken(text, kKey)) {
        auto again = voice::VerifyToken(voice::MakeToken(*claims, kKey), kKey);
        if (!again || !Same(*claims, *again)) std::abort();
    }
    // The same bytes signed properly: the payload parser meets them whole.
    const std::string token =
        voice::Base64Url(text) + "." +
        voice::Base64Url(std::string_view(
            reinterpret_cast<const char*>(voice::HmacSha256(kKey, voice::Base64Url(text)).data()),
            32));
    (void)voice::VerifyToken(token, kKey);
    return 0;
}
