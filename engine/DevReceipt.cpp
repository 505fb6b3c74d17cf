#include "engine/DevReceipt.h"

#include <array>
#include <cstdint>
#include <random>

#include "engine/Sha256.h"

namespace engine {

namespace {

bool ProductChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool PurchaseChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

template <typename F>
bool All(std::string_view s, F ok) {
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}

bool ValidParts(std::string_view product, std::string_view purchase) {
    return !product.empty() && product.size() <= kDevProductMax && All(product, ProductChar) &&
           purchase.size() >= kDevPurchaseIdMin && purchase.size() <= kDevPurchaseIdMax &&
           All(purchase, PurchaseChar);
}

}  // namespace

std::string DevReceipt(std::string_view productId, std::string_view purchaseId) {
    if (!ValidParts(productId, purchaseId)) return {};
    std::string r(kDevReceiptPrefix);
    r += productId;
    r += '/';
    r += purchaseId;
    return r;
}

std::optional<DevReceiptParts> ParseDevReceipt(std::string_view receipt) {
    if (receipt.substr(0, kDevReceiptPrefix.size()) != kDevReceiptPrefix) return std::nullopt;
    receipt.remove_prefix(kDevReceiptPrefix.size());
    const auto slash = receipt.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view product = receipt.substr(0, slash);
    const std::string_view purchase = receipt.substr(slash + 1);
    if (!ValidParts(product, purchase)) return std::nullopt;
    return DevReceiptParts{std::string(product), std::string(purchase)};
}

std::string NewDevPurchaseId() {
    std::random_device source;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t v = source();
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    return ToHex(bytes);
}

}  // namespace engine
