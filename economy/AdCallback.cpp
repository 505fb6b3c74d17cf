/*
 * Signs the query of a rewarded advertisement's callback, makes the random id that tells one
 * callback from another, and turns the verifier's reply into a message id with its arguments. The
 * functions share no state and do no network work: the caller sends the query and hands back the
 * status and body.
 */
#include "economy/AdCallback.h"

#include <random>

#include "engine/Sha256.h"

namespace economy {

namespace {

// A count the server could have written: digits only, short enough for an int.
bool IsCount(std::string_view v) {
    // Nine digits reach at most 999999999, which fits a 32-bit int.
    if (v.empty() || v.size() > 9) return false;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

// The HMAC covers the query exactly as it stands before "&signature=", so a verifier must hash
// those same bytes, in the same order.
std::string SignAdQuery(const std::string& query, std::string_view key) {
    return query + "&signature=" + engine::ToHex(engine::HmacSha256(key, query));
}

std::string NewAdTransactionId() {
    std::random_device rd;
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < b.size(); i += 4) {
        const std::uint32_t v = rd();
        // Each draw fills four bytes, low byte first, so the array's size must stay a multiple of
        // 4.
        for (std::size_t k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    return engine::ToHex(b);
}

AdCreditText AdCreditOf(int status, std::string_view body) {
    const AdCreditText none{"IDS_ADREWARDNONE", {}};
    constexpr std::string_view kCredited = "credited";
    if (status != 200 || body.substr(0, kCredited.size()) != kCredited) return none;
    std::string coins, exp, multiplier;
    bool daily = false;
    std::size_t pos = kCredited.size();
    while (pos < body.size()) {
        const std::size_t end = std::min(body.find_first_of(" \n", pos), body.size());
        const std::string_view word = body.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t eq = word.find('=');
        // A malformed word is skipped and the rest still counts.
        if (eq == std::string_view::npos || !IsCount(word.substr(eq + 1))) continue;
        const std::string_view name = word.substr(0, eq);
        const std::string value(word.substr(eq + 1));
        if (name == "coins") coins = value;
        if (name == "exp") exp = value;
        if (name == "multiplier") multiplier = value;
        if (name == "daily") daily = value != "0";
    }
    // The order decides: a multiplier hides everything else, and "credited coins=50 exp=0" yields
    // the coins-only text with {50}.
    if (!multiplier.empty()) return {"IDS_ADREWARDMULTIPLIER", {multiplier}};
    if (daily) return {"IDS_ADREWARDDAILY", {}};
    if (!coins.empty() && !exp.empty() && exp != "0") return {"IDS_ADREWARDCOINSEXP", {coins, exp}};
    if (!coins.empty()) return {"IDS_ADREWARDCOINS", {coins}};
    return {"IDS_ADREWARDCREDITED", {}};
}

}  // namespace economy
