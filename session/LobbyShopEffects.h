#pragma once
#include <string>

#include "economy/ShopPacketHandler.h"

struct LobbyViews;

// What the shop messages change beyond the item stores: the shop screen's
// rebuild and the store purchases waiting for the lobby's confirmation. Both
// wait in lobbyViews: the shop follows its rebuild counter while it is on show,
// and the confirmations wait for the store purchases.
class LobbyShopEffects : public economy::ShopEffects {
  public:
    explicit LobbyShopEffects(LobbyViews& views) : views_(views) {}
    void OwnedItemsChanged() override;
    void ConfirmPendingPurchase(const std::string& productID) override;

  private:
    LobbyViews& views_;
};
