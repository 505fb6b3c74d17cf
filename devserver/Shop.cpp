// The shop on the lobby socket: items, packs, coin bundles, store receipts
// and cult levels. A purchase is answered with new balances and, for items,
// a new owned list.
#include "devserver/ServerImpl.h"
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

void Server::Impl::On(Conn& c, Account& a, const shop::BuyItemRequest& m) {
    const std::int16_t id = m.value;
    const CatalogueItem* it = catalogue.Find(id);
    if (!it || !it->inShop || it->inLevelPass || it->inCultPass) {
        Log("buy refused: item " + std::to_string(id) + " is not for sale");
        return;
    }
    const bool consumable = it->type == 'C';
    if (!consumable && store.Owns(a.id, id)) {
        Log("buy refused: item " + std::to_string(id) + " already owned");
        return;
    }
    int& balance = it->isCoin ? a.coins : a.gems;
    if (balance < it->price) {
        Log("buy refused: item " + std::to_string(id) + " costs more than the balance");
        SendCoinGem(c, a);
        return;
    }
    balance -= it->price;
    Transaction tx(store);
    if (consumable) {
        a.chalices += it->chalices;
    } else {
        store.AddOwned(a.id, id);
    }
    store.Save(a);
    tx.Commit();
    if (consumable) {
        Send(c, lobby::Chalice{.chalice = a.chalices});
    } else {
        SendOwned(c, a.id);
    }
    SendCoinGem(c, a);
}

void Server::Impl::On(Conn& c, Account& a, const shop::BuyPackRequest& m) {
    const int gid = m.value;
    const CatalogueGroup* g = catalogue.FindGroup(gid);
    if (!g) {
        Log("buy refused: no pack " + std::to_string(gid));
        return;
    }
    std::vector<std::int16_t> missing;
    for (const auto* it : catalogue.GroupItems(gid)) {
        if (!store.Owns(a.id, it->id)) missing.push_back(it->id);
    }
    if (missing.empty() || a.gems < g->discount) {
        Log("buy refused: pack " + std::to_string(gid));
        SendCoinGem(c, a);
        return;
    }
    a.gems -= g->discount;
    Transaction tx(store);
    for (auto id : missing) store.AddOwned(a.id, id);
    store.Save(a);
    tx.Commit();
    SendOwned(c, a.id);
    SendCoinGem(c, a);
}

void Server::Impl::On(Conn& c, Account& a, const shop::BuyCoinRequest& m) {
    const int index = m.value;
    const auto& bundles = catalogue.Content().coins;
    if (index < 0 || index >= static_cast<int>(bundles.size()))
        Refuse(shop::BuyCoinRequest::field, "no such bundle");
    const auto& b = bundles[static_cast<std::size_t>(index)];
    if (a.gems < b.price) {
        Log("buy refused: coin bundle costs more gems than the balance");
        SendCoinGem(c, a);
        return;
    }
    a.gems -= b.price;
    a.coins += b.count;
    Transaction tx(store);
    store.Save(a);
    tx.Commit();
    SendCoinGem(c, a);
}

void Server::Impl::On(Conn& c, Account& a, const shop::BuyGemRequest& m) {
    const std::string& receipt = Limit(m.receipt, "receipt", 8192);
    // No store can vouch for a receipt here: the development receipt is
    // "dev:" and the product id, whose tail names a bundle ("...gem35").
    int gems = 0;
    std::string product;
    if (receipt.rfind("dev:", 0) == 0) {
        product = receipt.substr(4);
        const auto pos = product.rfind("gem");
        if (pos != std::string::npos && product.size() - pos <= 6) {
            const std::string n = product.substr(pos + 3);
            for (int g : catalogue.Content().gemCounts) {
                if (n == std::to_string(g)) gems = g;
            }
        }
    }
    if (gems == 0 || product.size() > 128) {
        Log("store receipt refused");
        return;
    }
    a.gems += gems;
    Transaction tx(store);
    store.Save(a);
    tx.Commit();
    Send(c, lobby::Gem{.gem = a.gems});
    Send(c, shop::BuyGem{.product = product});
}

void Server::Impl::On(Conn& c, Account& a, const shop::BuyCultLevelRequest&) {
    const int price = CultLevelPrice(a.cultLevel);
    if (!a.cultPass || a.gems < price) {
        Log("cult level refused for " + a.id);
        return;
    }
    a.gems -= price;
    ++a.cultLevel;
    a.cultExp = 0;
    Transaction tx(store);
    store.Save(a);
    tx.Commit();
    SendCultPass(c, a);
    Send(c, lobby::Gem{.gem = a.gems});
}

}  // namespace devserver
