#pragma once
// The two ends of a rewarded advertisement's verification that the client
// knows of: how the advertising back end signs its callback to the game's
// server (the desktop test advertisement is that back end here), and what the
// server's answer says was credited.
#include <string>
#include <string_view>
#include <vector>

namespace economy {

// The key the desktop test advertisement signs with unless told otherwise;
// the development server takes the same one by default. For a machine of
// one's own only: a real back end and server share a key of their own.
inline constexpr const char* kDevelopmentAdsKey = "quorvix-development-ads-key";
inline constexpr const char* kAdsVerifyKeyVariable = "QUORVIX_ADS_VERIFY_KEY";

// `query` (the part of the address after '?') with "&signature=" and the hex
// HMAC-SHA256 of it under `key` added last.
std::string SignAdQuery(const std::string& query, std::string_view key);

// A fresh callback id: 32 random hex digits.
std::string NewAdTransactionId();

// A text to show: its key and the values of its {0}, {1}.
struct AdCreditText {
    std::string key;
    std::vector<std::string> values;
    bool operator==(const AdCreditText&) const = default;
};

// What a verification's answer tells the player: what the server credited
// ("credited coins=25 exp=50"), or that nothing was (any other answer,
// failure to reach it included).
AdCreditText AdCreditOf(int status, std::string_view body);

}  // namespace economy
