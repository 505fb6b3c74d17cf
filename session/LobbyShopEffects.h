#pragma once
#include <string>

#include "economy/ShopPacketHandler.h"

struct LobbyViews;

// What the shop messages change beyond the item stores: the shop screen's
// rebuild and the store purchases waiting for the lobby's confirmation. Both
// screens come later; until then the requests wait in lobbyViews.
class LobbyShopEffects : public economy::ShopEffects {
  public:
    explicit LobbyShopEffects(LobbyViews& views) : views_(views) {}
    void OwnedItemsChanged() override;
    void ConfirmPendingPurchase(const std::string& productID) override;

  private:
    LobbyViews& views_;
};
