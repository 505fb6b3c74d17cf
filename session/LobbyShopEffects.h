#pragma once
#include <string>

#include "economy/ShopPacketHandler.h"

class GameManager;

// What the shop messages change beyond the item stores: the shop screen's
// rebuild and the store purchases waiting for the lobby's confirmation. Both
// screens come later; until then the requests wait in lobbyViews.
class LobbyShopEffects : public economy::ShopEffects {
  public:
    explicit LobbyShopEffects(GameManager& gm) : gm_(gm) {}
    void OwnedItemsChanged() override;
    void ConfirmPendingPurchase(const std::string& productID) override;

  private:
    GameManager& gm_;
};
