/*
 * Makes and checks signed tokens of the form payload.signature, where the payload is JSON in
 * unpadded URL-safe Base64 and the signature is an HMAC-SHA256 over that encoded text. MakeToken
 * and VerifyToken must agree on the claim names and on what is signed. Verification runs in a
 * fixed order: signature first, then decoding, parsing and type checks, and a refusal at any step
 * gives the same empty result.
 */
#include "voice/AccessToken.h"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/Sha256.h"

namespace voice {

namespace {

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The view borrows the array, so a temporary digest may be passed only where the view is used up
// within the same full expression.
std::string_view AsText(const std::array<uint8_t, 32>& d) {
    return {reinterpret_cast<const char*>(d.data()), d.size()};
}

// Compares without an early exit, so the time taken says nothing about where
// a forged signature first differs.
bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

std::array<uint8_t, 32> Sha256(std::string_view data) {
    engine::Sha256 s;
    s.Update(data);
    return s.Final();
}

std::string Base64Url(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                     uint8_t(bytes[i + 2]);
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
    } else if (rest == 2) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::string> FromBase64Url(std::string_view text) {
    // One character left over carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const char* p = std::strchr(kB64, c);
        // strchr also matches the terminator of kB64, so a zero byte has to be refused separately.
        if (c == '\0' || p == nullptr) return std::nullopt;
        // At most 6 bits are still pending here, so older bits shifted out of the top have already
        // been written.
        acc = (acc << 6) | uint32_t(p - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::string MakeToken(const TokenClaims& c, std::string_view key) {
    nlohmann::json j = {{"iss", c.issuer}, {"act", c.action},        {"sub", c.subject},
                        {"tgt", c.target}, {"exp", c.expiresUtcSec}, {"vxi", c.serial}};
    std::string payload = Base64Url(j.dump());
    return payload + "." + Base64Url(AsText(HmacSha256(key, payload)));
}

std::optional<TokenClaims> VerifyToken(std::string_view token, std::string_view key) {
    size_t dot = token.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view payload = token.substr(0, dot);
    auto sig = FromBase64Url(token.substr(dot + 1));
    if (!sig || !SameBytes(*sig, AsText(HmacSha256(key, payload)))) return std::nullopt;
    auto text = FromBase64Url(payload);
    if (!text) return std::nullopt;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    try {
        TokenClaims c;
        c.issuer = j.at("iss").get<std::string>();
        c.action = j.at("act").get<std::string>();
        c.subject = j.at("sub").get<std::string>();
        c.target = j.at("tgt").get<std::string>();
        // A number with a fraction or beyond 64 bits cannot be converted
        // (undefined behaviour): only whole numbers that fit are claims.
        const auto& exp = j.at("exp");
        const auto& serial = j.at("vxi");
        // The parser stores non-negative whole numbers as unsigned and negative ones as signed. So
        // exp needs an upper bound only when it is unsigned, and a serial of -1 fails the last
        // test.
        if (!exp.is_number_integer() ||
            (exp.is_number_unsigned() && exp.get<uint64_t>() > uint64_t(INT64_MAX)) ||
            !serial.is_number_unsigned())
            return std::nullopt;
        c.expiresUtcSec = exp.get<int64_t>();
        c.serial = serial.get<uint64_t>();
        // The expiry is returned without being compared to the current time.
        return c;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace voice
