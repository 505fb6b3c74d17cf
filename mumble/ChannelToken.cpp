/*
 * Computes the HMAC with OpenSSL's one-shot call and spells the result as two hex digits a byte;
 * if OpenSSL fails, the token is an empty string.
 */
#include "mumble/ChannelToken.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace mumble {

std::string ChannelToken(std::string_view accountSecret, std::string_view channel) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (HMAC(EVP_sha256(), accountSecret.data(), static_cast<int>(accountSecret.size()),
             reinterpret_cast<const unsigned char*>(channel.data()), channel.size(), mac,
             &len) == nullptr)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        // The high four bits come first, so 0x3a becomes "3a".
        out += kHex[mac[i] >> 4];
        out += kHex[mac[i] & 0xF];
    }
    return out;
}

}  // namespace mumble
