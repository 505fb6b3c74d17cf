#include "session/LobbyShopEffects.h"

#include "session/GameManager.h"

void LobbyShopEffects::OwnedItemsChanged() {
    ++gm_.lobbyViews.shopOwnedRebuilds;
}

void LobbyShopEffects::ConfirmPendingPurchase(const std::string& productID) {
    gm_.lobbyViews.confirmedPurchases.push_back(productID);
}
