// The shop on the lobby socket: items, packs, coin bundles, store receipts
// and cult levels. A purchase is answered with new balances and, for items,
// a new owned list. One that could not be stored is answered with the
// balances as they stand and a notice, so the player sees that nothing
// happened rather than a purchase that is gone after the next sign-in.
#include "devserver/ServerImpl.h"
#include "engine/DevReceipt.h"
#include "net/Define.h"

namespace devserver {

namespace D = FTServerCore::Define;
namespace lobby = protocol::lobby;
namespace shop = protocol::shop;

const Table& Server::Impl::ShopTable() {
    static const Table t = [] {
        Table t = NewTable("FT_SHOP");
        OnAccount<shop::BuyItemRequest>(t);
        OnAccount<shop::BuyPackRequest>(t);
        OnAccount<shop::BuyCoinRequest>(t);
        OnAccount<shop::BuyGemRequest>(t);
        OnAccount<shop::BuyCultLevelRequest>(t);
        return t;
    }();
    return t;
}

void Server::Impl::RefusePurchase(Conn& c, const Account& a, const std::string& what,
                                  const std::string& why) {
    LogLimited("buy refused", "buy refused: " + what + ": " + why);
    SendCoinGem(c, a);
}

bool Server::Impl::ReloadInside(Transaction& tx, Account& a) {
    if (!tx.Begun()) return false;
    auto stored = store.Load(a.id);
    if (!stored) return false;
    a = *stored;
    return true;
}

void Server::Impl::On(Conn& c, Account& a, const shop::BuyItemRequest& m) {
    const std::int16_t id = m.value;
    const std::string what = "item " + std::to_string(id);
    const CatalogueItem* it = catalogue.Find(id);
    if (!it) return RefusePurchase(c, a, what, "not in the catalogue");
    if (!it->inShop || it->inLevelPass || it->inCultPass)
        return RefusePurchase(c, a, what, "not for sale");
    if (it->price <= 0) return RefusePurchase(c, a, what, "its price is no price");
    // The balance is checked and charged in one change, on the account as it
    // is stored: a second connection of the account may have spent it since.
    const Account held = a;
    Transaction tx(store);
    if (!ReloadInside(tx, a)) return PurchaseFailed(c, held, what);
    const bool consumable = it->type == 'C';
    if (!consumable && store.Owns(a.id, id)) return RefusePurchase(c, a, what, "already owned");
    int& balance = it->isCoin ? a.coins : a.gems;
    if (balance < it->price) return RefusePurchase(c, a, what, "costs more than the balance");
    const Account before = a;
    balance -= it->price;
    if (consumable) a.chalices += it->chalices;
    if ((!consumable && !store.AddOwned(a.id, id)) || !store.Save(a) || !tx.Commit()) {
        a = before;
        return PurchaseFailed(c, before, what);
    }
    if (consumable) {
        Send(c, lobby::Chalice{.chalice = a.chalices});
    } else {
        SendOwned(c, a.id);
    }
    SendCoinGem(c, a);
}

void Server::Impl::On(Conn& c, Account& a, const shop::BuyPackRequest& m) {
    const int gid = m.value;
    const std::string what = "pack " + std::to_string(gid);
    const CatalogueGroup* g = catalogue.FindGroup(gid);
    if (!g) return RefusePurchase(c, a, what, "not in the catalogue");
    if (g->discount <= 0 || g->discount > g->price)
        return RefusePurchase(c, a, what, "its price is no price");
    const Account held = a;
    Transaction tx(store);
    if (!ReloadInside(tx, a)) return PurchaseFailed(c, held, what);
    std::vector<std::int16_t> missing;
    for (const auto* it : catalogue.GroupItems(gid)) {
        if (!store.Owns(a.id, it->id)) missing.push_back(it->id);
    }
    if (missing.empty()) return RefusePurchase(c, a, what, "already owned");
    if (a.gems < g->discount) return RefusePurchase(c, a, what, "costs more than the balance");
    const Account before = a;
    a.gems -= g->discount;
    bool ok = true;
    for (auto id : missing) ok = ok && store.AddOwned(a.id, id);
    if (!ok || !store.Save(a) || !tx.Commit()) {
        a = before;
        return PurchaseFailed(c, before, what);
    }
    SendOwned(c, a.id);
    SendCoinGem(c, a);
}

void Server::Impl::On(Conn& c, Account& a, const shop::BuyCoinRequest& m) {
    const int index = m.value;
    const auto& bundles = catalogue.Content().coins;
    if (index < 0 || index >= static_cast<int>(bundles.size()))
        Refuse(shop::BuyCoinRequest::field, "no such bundle");
    const auto& b = bundles[static_cast<std::size_t>(index)];
    const std::string what = "coin bundle " + std::to_string(index);
    if (b.price <= 0 || b.count <= 0) return RefusePurchase(c, a, what, "its price is no price");
    // Charged on the stored balance, in one change, as an item is.
    const Account held = a;
    Transaction tx(store);
    if (!ReloadInside(tx, a)) return PurchaseFailed(c, held, what);
    if (a.gems < b.price) return RefusePurchase(c, a, what, "costs more than the balance");
    const Account before = a;
    a.gems -= b.price;
    a.coins += b.count;
    if (!store.Save(a) || !tx.Commit()) {
        a = before;
        return PurchaseFailed(c, before, what);
    }
    SendCoinGem(c, a);
}

// The gems of a development receipt's product: its id ends in "gem" and the
// count of a bundle the store sells; 0 for any other product.
int Server::Impl::GemsOfProduct(const std::string& product) const {
    const auto pos = product.rfind("gem");
    if (pos == std::string::npos) return 0;
    const std::string n = product.substr(pos + 3);
    for (int g : catalogue.Content().gemCounts) {
        if (g > 0 && n == std::to_string(g)) return g;
    }
    return 0;
}

void Server::Impl::On(Conn& c, Account& a, const shop::BuyGemRequest& m) {
    const std::string& receipt = Limit(m.receipt, "receipt", 8192);
    // No store can vouch for a receipt here: only a development receipt of a
    // gem bundle is taken, and each one once.
    const auto dev = engine::ParseDevReceipt(receipt);
    const int gems = dev ? GemsOfProduct(dev->productId) : 0;
    if (gems == 0) {
        LogLimited("store receipt",
                   "store receipt refused: not a development receipt of a gem "
                   "bundle, from " +
                       a.id);
        // Not confirmed: the client's store keeps the purchase open.
        return Send(c, shop::BuyGem{});
    }
    const std::string what = "store purchase " + dev->productId;
    const Account held = a;
    Transaction tx(store);
    if (!ReloadInside(tx, a)) {
        PurchaseFailed(c, held, what);
        return Send(c, shop::BuyGem{});
    }
    bool fresh = false;
    if (!store.RememberReceipt(receipt, a.id, WallMs(), fresh)) {
        PurchaseFailed(c, a, what);
        return Send(c, shop::BuyGem{});
    }
    if (!fresh) {
        // Credited before (an answer lost on its way, a client that died):
        // answered with the product so that the client closes the purchase,
        // with nothing credited.
        LogLimited("store receipt", "store receipt refused: purchase " + dev->purchaseId + " of " +
                                        dev->productId + " already credited; " + a.id +
                                        " gets nothing for it");
        return Send(c, shop::BuyGem{.product = dev->productId});
    }
    const Account before = a;
    a.gems += gems;
    if (!store.Save(a) || !tx.Commit()) {
        // Not confirmed, so the client sends it again and it is credited then.
        a = before;
        PurchaseFailed(c, before, what);
        return Send(c, shop::BuyGem{});
    }
    Send(c, lobby::Gem{.gem = a.gems});
    Send(c, shop::BuyGem{.product = dev->productId});
}

int Server::Impl::CultLevels() const {
    const auto& levels = catalogue.Content().cultLevels;
    return kCultSeason >= 1 && static_cast<std::size_t>(kCultSeason) <= levels.size()
               ? levels[kCultSeason - 1]
               : 0;
}

void Server::Impl::RefuseCultPurchase(Conn& c, const Account& a, const std::string& what,
                                      const std::string& why) {
    LogLimited("buy refused", "buy refused: " + what + ": " + why);
    SendCultPass(c, a);
    Send(c, lobby::Gem{.gem = a.gems});
}

// The next level of the cult track, pass or no pass: the track runs for
// everyone, and its rewards come to whoever owns the pass, also for levels
// reached before buying it. Charged on the account as stored, in one change.
void Server::Impl::On(Conn& c, Account& a, const shop::BuyCultLevelRequest&) {
    const std::string what = "cult level " + std::to_string(a.cultLevel + 1);
    const Account held = a;
    Transaction tx(store);
    if (!ReloadInside(tx, a)) return PurchaseFailed(c, held, what);
    if (a.cultLevel >= CultLevels())
        return RefuseCultPurchase(c, a, what, "past the season's last level");
    const int price = CultLevelPrice(a.cultLevel);
    if (a.gems < price) return RefuseCultPurchase(c, a, what, "costs more than the balance");
    const Account before = a;
    a.gems -= price;
    ++a.cultLevel;
    a.cultExp = 0;
    if (!store.Save(a) || !tx.Commit()) {
        a = before;
        return PurchaseFailed(c, before, what);
    }
    SendCultPass(c, a);
    Send(c, lobby::Gem{.gem = a.gems});
}

bool Server::Impl::SaveAccount(const Account& a) {
    Transaction tx(store);
    return tx.Begun() && store.Save(a) && tx.Commit();
}

bool Server::Impl::Stored(const Account& a, const std::string& what) {
    if (SaveAccount(a)) return true;
    LogLimited("storage", what + " of " + a.id + " not stored: " + store.Error());
    return false;
}

void Server::Impl::PurchaseFailed(Conn& c, const Account& before, const std::string& what) {
    LogLimited("storage", "purchase of " + what + " by " + before.id +
                              " not stored, answered as failed: " + store.Error());
    SendCoinGem(c, before);
    Send(c, protocol::notice::CustomLanguage{
                .text = "The purchase could not be completed and nothing was charged. Please "
                        "try again.",
                .turkish = "Satin alma tamamlanamadi, hicbir ucret alinmadi. Lutfen tekrar "
                           "deneyin."});
}

}  // namespace devserver
