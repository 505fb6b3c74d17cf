#pragma once
#include <optional>
#include <string>
#include <string_view>

// The receipts of the development stores: the desktop's stand-in for a phone
// store and the tests' fake. No store vouches for them, so the development
// server takes any receipt of this form once and never again. The form is
// kept here alone, for both sides: the stores make receipts with DevReceipt
// and the server reads them with ParseDevReceipt.
//
//   "dev:" product id "/" purchase id
//
// The product id is the store product (letters, digits, '.', '_', '-'); the
// purchase id names this one purchase, so a receipt presented again is the
// same purchase and is credited nothing the second time.
namespace engine {

inline constexpr std::string_view kDevReceiptPrefix = "dev:";
inline constexpr std::size_t kDevProductMax = 128;
inline constexpr std::size_t kDevPurchaseIdMin = 8;
inline constexpr std::size_t kDevPurchaseIdMax = 64;

struct DevReceiptParts {
    std::string productId;
    std::string purchaseId;
    bool operator==(const DevReceiptParts&) const = default;
};

// The receipt of purchase `purchaseId` of `productId`; empty when either
// breaks the form (the caller made a mistake, not the player).
std::string DevReceipt(std::string_view productId, std::string_view purchaseId);
// The two parts of a development receipt, or nothing for any other text.
std::optional<DevReceiptParts> ParseDevReceipt(std::string_view receipt);
// A purchase id no other purchase gets: 128 bits of the system's random
// source, in hex. Counting would repeat after a restart of the game.
std::string NewDevPurchaseId();

}  // namespace engine
