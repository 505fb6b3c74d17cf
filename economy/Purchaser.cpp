/*
 * Carries a gem purchase from the phone's store to the lobby server and back. Store callbacks
 * bring a paid purchase to ProcessPurchase, which puts it in pending_, the memory copy of the
 * stored record, and sends its receipt if a sign-in has finished on the current connection.
 * awaiting_ holds what was sent on that connection, in sending order, and ConfirmPendingPurchase
 * matches answers against it. SignedIn sends again whatever pending_ still holds and starts the
 * store.
 */
#include "economy/Purchaser.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "economy/Bundles.h"
#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "protocol/Shop.h"

namespace economy {

Purchaser::Purchaser(engine::Store& store, engine::Prefs& prefs, const ContentTables& tables,
                     std::string productPrefix, Host host)
    : store_(store),
      prefs_(prefs),
      tables_(tables),
      prefix_(std::move(productPrefix)),
      host_(std::move(host)),
      pending_(GetTransactions(prefs)) {
    // Reads prefix_, because productPrefix has already been moved from.
    for (std::int32_t count : kStoreBundles) products_.push_back(GemProductId(prefix_, count));
}

Purchaser::~Purchaser() = default;

std::string Purchaser::ProductIdOf(int gemBundle) const {
    const Gem* g = tables_.GemAt(gemBundle);
    // The empty id stands for "no product"; Offered, Ours and InitializePurchasing each test for
    // it.
    if (g == nullptr || g->count <= 0) return {};
    return GemProductId(prefix_, g->count);
}

std::optional<engine::StoreProduct> Purchaser::Offered(int gemBundle) const {
    const std::string id = ProductIdOf(gemBundle);
    if (!initialized_ || id.empty()) return std::nullopt;
    auto p = store_.Product(id);
    if (!p || !p->available) return std::nullopt;
    return p;
}

// Goes by the gem table, not by products_. The empty check matters because a bundle of no gems has
// an empty id, which an empty productId would otherwise match.
bool Purchaser::Ours(const std::string& productId) const {
    for (int i = 0; i < static_cast<int>(tables_.Gems.size()); ++i)
        if (!productId.empty() && ProductIdOf(i) == productId) return true;
    return false;
}

void Purchaser::InitializePurchasing() {
    if (initialized_ || initializing_) return;
    std::vector<std::string> ids;
    for (int i = 0; i < static_cast<int>(tables_.Gems.size()); ++i) {
        std::string id = ProductIdOf(i);
        if (id.empty()) {
            engine::Log("store: gem bundle {} has no gems and is not offered", i);
            continue;
        }
        // Two bundles with the same count give the same product id, which is registered once.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    }
    // Set before the store is called, so that another call during start-up returns at the top;
    // OnInitialized clears it.
    initializing_ = true;
    // The callbacks hold a bare this. The weak pointer expires when alive_ goes with the
    // Purchaser, so a late call ends before it touches a member.
    std::weak_ptr<int> alive = alive_;
    engine::Store::Listener l;
    l.initialized = [this, alive](bool ok, const std::string& error) {
        if (!alive.expired()) OnInitialized(ok, error);
    };
    l.purchased = [this, alive](const engine::StorePurchase& p) {
        if (!alive.expired()) ProcessPurchase(p);
    };
    l.failed = [this, alive](const std::string& id, const std::string& reason) {
        if (!alive.expired()) OnPurchaseFailed(id, reason);
    };
    store_.Initialize(ids, std::move(l));
}

void Purchaser::OnInitialized(bool ok, const std::string& error) {
    initializing_ = false;
    ++storeChanges_;
    // After a failure both flags are false, so the next SignedIn tries the store again.
    if (ok) {
        initialized_ = true;
        return;
    }
    engine::Log("OnInitializeFailed InitializationFailureReason:{}", error);
}

bool Purchaser::BuyProductID(const std::string& productId) {
    if (!initialized_) {
        engine::Log("BuyProductID FAIL. Not initialized.");
        return false;
    }
    const auto product = Ours(productId) ? store_.Product(productId) : std::nullopt;
    if (!product || !product->available) {
        engine::Log(
            "BuyProductID: FAIL. Not purchasing product, either is not found or is not available "
            "for purchase");
        return false;
    }
    engine::Log("Purchasing product asychronously: '{}'", productId);
    store_.Buy(productId);
    // True means only that the purchase was started; its result arrives later through the
    // purchased or failed callback.
    return true;
}

void Purchaser::RestorePurchases(const std::string& platform) {
    if (!initialized_) {
        engine::Log("RestorePurchases FAIL. Not initialized.");
        return;
    }
    engine::Log("RestorePurchases FAIL. Not supported on this platform. Current = {}", platform);
}

void Purchaser::OnPurchaseFailed(const std::string& productId, const std::string& reason) {
    const auto product = store_.Product(productId);
    engine::Log("OnPurchaseFailed: FAIL. Product: '{}', PurchaseFailureReason: {}",
                product ? product->storeId : productId, reason);
}

bool Purchaser::SignedInNow() const {
    const std::uint64_t now = host_.lobbyConnection ? host_.lobbyConnection() : 0;
    // A live connection is not enough. If sign-in finished on connection 3 and the client
    // reconnects as 4, this stays false until SignedIn records 4.
    return now != 0 && now == signedIn_;
}

bool Purchaser::Awaiting(const std::string& receipt) const {
    return std::any_of(awaiting_.begin(), awaiting_.end(),
                       [&](const PendingPurchase& a) { return a.receipt == receipt; });
}

void Purchaser::Send(const PendingPurchase& p) {
    awaiting_.push_back(p);
    if (host_.sendLobby)
        host_.sendLobby(protocol::Encode(protocol::shop::BuyGemRequest{.receipt = p.receipt}));
}

void Purchaser::Store() {
    // A failed write is only logged; pending_ keeps the purchase, and the next Store() writes the
    // whole list again.
    if (!SetTransactions(prefs_, pending_))
        engine::Log("store: the record of unconfirmed purchases could not be written");
}

void Purchaser::ProcessPurchase(const engine::StorePurchase& purchase) {
    // The store's word alone credits nothing, and a product the game does
    // not sell is none of its business.
    if (!Ours(purchase.productId)) {
        engine::Log("store purchase of '{}' skipped: the game sells no such product",
                    purchase.productId);
        return;
    }
    if (purchase.receipt.empty()) {
        engine::Log("store purchase of '{}' skipped: it came without a receipt",
                    purchase.productId);
        return;
    }
    // Compared by product and receipt together, so a purchase the store reports again is not
    // recorded twice.
    const PendingPurchase p{purchase.productId, purchase.receipt};
    // Written before it is sent: from here on a restart sends it again.
    if (std::find(pending_.begin(), pending_.end(), p) == pending_.end()) {
        pending_.push_back(p);
        Store();
    }
    // Without a signed-in lobby the purchase waits in the record (and with
    // the store) for the next sign-in.
    if (!SignedInNow() || Awaiting(p.receipt)) return;
    Send(p);
    // Taken down by the next answer, in ConfirmPendingPurchase; purchases resent by SignedIn do
    // not raise it.
    if (host_.loading) host_.loading(true);
}

void Purchaser::SignedIn() {
    const std::uint64_t now = host_.lobbyConnection ? host_.lobbyConnection() : 0;
    // On a repeated sign-in over the same connection awaiting_ is kept, so receipts still
    // unanswered there are not sent twice.
    if (now != signedIn_) {
        // Whatever an earlier connection was asked is answered on it or never.
        signedIn_ = now;
        awaiting_.clear();
    }
    if (now != 0) {
        for (const PendingPurchase& p : pending_)
            if (!Awaiting(p.receipt)) Send(p);
    }
    // Runs even when there is no connection, and does nothing if the store is up or starting.
    InitializePurchasing();
}

void Purchaser::ConfirmPendingPurchase(const std::string& productID) {
    if (host_.loading) host_.loading(false);
    if (productID.empty()) {
        if (awaiting_.empty()) {
            engine::Log("SHOP_BUYGEM: an unconfirmed purchase, and none waits for an answer");
            return;
        }
        engine::Log("store purchase of '{}' not confirmed by the lobby: kept for the next sign-in",
                    awaiting_.front().product);
        // Leaves awaiting_ only. With A and B waiting, an empty answer drops A, the next answer is
        // matched against B, and A stays in pending_ to be sent again.
        awaiting_.erase(awaiting_.begin());
        return;
    }
    // The search runs from the oldest: with receipts r1 for gem5, r2 for gem35 and r3 for gem5
    // waiting, an answer of gem5 takes r1.
    auto it = std::find_if(awaiting_.begin(), awaiting_.end(),
                           [&](const PendingPurchase& a) { return a.product == productID; });
    if (it == awaiting_.end()) {
        engine::Log("SHOP_BUYGEM for '{}', which no purchase waits for: ignored", productID);
        return;
    }
    // Copied because the erase below invalidates it, while the record and the store still need
    // both strings.
    const PendingPurchase done = *it;
    awaiting_.erase(it);
    std::erase(pending_, done);
    Store();
    if (store_.Product(productID) && host_.earnedGems) host_.earnedGems();
    // Comes last, after the record is rewritten. If the client stops in between, the store reports
    // the purchase again, and the server answers the repeated receipt without crediting it.
    store_.Confirm({done.product, done.receipt});
}

// ---------------------------------------------------------------- the record

// {"list":[["<product>","<receipt>"], ...]}
std::vector<PendingPurchase> Purchaser::GetTransactions(engine::Prefs& prefs) {
    const std::string text = prefs.GetString(kTransactionsKey);
    // No text counts as an empty record, not an unreadable one, so nothing is set aside.
    if (text.empty()) return {};
    std::vector<PendingPurchase> list;
    // With exceptions turned off, malformed text yields a discarded value; is_object() is false
    // for it, so it takes the unreadable path.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    bool readable = doc.is_object() && doc.contains("list") && doc["list"].is_array();
    if (readable) {
        for (const auto& pair : doc["list"]) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                !pair[1].is_string() || pair[0].get_ref<const std::string&>().empty() ||
                pair[1].get_ref<const std::string&>().empty()) {
                // One bad pair condemns the whole record: [["a","r1"],["b"]] fails at the second
                // pair, and the first, though already in list, is not returned.
                readable = false;
                break;
            }
            list.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
        }
    }
    if (readable) return list;
    // Purchases may be in there: kept where nothing overwrites them.
    engine::Log("store: the record of unconfirmed purchases is unreadable; set aside as {}",
                kUnreadableKey);
    if (!prefs.HasKey(kUnreadableKey)) prefs.SetString(kUnreadableKey, text);
    prefs.DeleteKey(kTransactionsKey);
    prefs.Save();
    return {};
}

bool Purchaser::SetTransactions(engine::Prefs& prefs, const std::vector<PendingPurchase>& list) {
    nlohmann::json pairs = nlohmann::json::array();
    // Each push adds a two-string array, the shape GetTransactions checks for. An empty list is
    // written as {"list":[]}, which reads back as empty.
    for (const PendingPurchase& p : list) pairs.push_back({p.product, p.receipt});
    prefs.SetString(kTransactionsKey, nlohmann::json{{"list", pairs}}.dump());
    return prefs.Save();
}

}  // namespace economy
