/*
 * Records shop events in the lobby views, counting rebuilds and appending each confirmed product.
 */
#include "session/LobbyShopEffects.h"

#include "session/LobbyViews.h"

void LobbyShopEffects::OwnedItemsChanged() {
    ++views_.shopOwnedRebuilds;
}

void LobbyShopEffects::ConfirmPendingPurchase(const std::string& productID) {
    views_.confirmedPurchases.push_back(productID);
}
