#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Services.h"
#include "net/FPacket.h"

namespace engine {
class Prefs;
}

namespace economy {

class ContentTables;

// A store purchase the lobby server has not confirmed yet: its product and
// the store's receipt, which is what the server credits and what it refuses
// a second time.
struct PendingPurchase {
    std::string product;
    std::string receipt;
    bool operator==(const PendingPurchase&) const = default;
};

// Gems bought through the phone's store. The Purchaser registers one
// consumable product per gem bundle, starts purchases, sends each paid
// purchase's receipt to the lobby server (SHOP_BUYGEM) and, when the server
// answers with the product, confirms the purchase to the store.
//
// No payment is lost or credited twice: a paid purchase is written to the
// stored record "transactions" (atomically, with every preference) before its
// receipt is sent, and leaves it only when the server has answered for it;
// whatever is still there at a sign-in is sent again. The server credits a
// receipt once and answers a repeated one without crediting it, so a client
// that died anywhere between the payment and the answer ends up, once it
// signs in again, with the gems credited exactly once. The store reports an
// unconfirmed purchase again when it starts, which covers a client that died
// before it could write the record.
//
// Answers come in the order the receipts were sent on the connection; an
// answer takes the oldest receipt of its product, an empty one (not
// confirmed) the oldest of all, which stays recorded for the next sign-in.
class Purchaser {
  public:
    static constexpr const char* kTransactionsKey = "transactions";
    // Where an unreadable record is set aside rather than overwritten.
    static constexpr const char* kUnreadableKey = "transactionsUnreadable";
    // The bundles the store offers, by gem count.
    static constexpr std::int32_t kStoreBundles[] = {5, 35, 80, 150, 200, 650};

    // What the Purchaser needs of the client around it.
    struct Host {
        // The id of the lobby connection that works now; 0 when none does.
        std::function<std::uint64_t()> lobbyConnection;
        std::function<void(const FTServerCore::FPacket&)> sendLobby;
        // The loading screen, over the client while a purchase is confirmed.
        std::function<void(bool shown)> loading;
        // The gems of a confirmed purchase were credited (the bank's sound).
        std::function<void()> earnedGems;
    };

    Purchaser(engine::Store& store, engine::Prefs& prefs, const ContentTables& tables,
              std::string productPrefix, Host host);
    ~Purchaser();
    Purchaser(const Purchaser&) = delete;
    Purchaser& operator=(const Purchaser&) = delete;

    // The store's product ids of the bundles it offers (kStoreBundles).
    const std::vector<std::string>& products() const { return products_; }
    // The product of gem bundle `gemBundle` (a position in the gem table);
    // empty for a position outside it or a bundle of no gems.
    std::string ProductIdOf(int gemBundle) const;
    // The store's product of gem bundle `gemBundle` when it is for sale now.
    std::optional<engine::StoreProduct> Offered(int gemBundle) const;

    // Starts the store (once it has succeeded, again only after a failure).
    void InitializePurchasing();
    bool IsInitialized() const { return initialized_; }
    // Grows whenever the store came up or failed to, so a screen showing its
    // products knows to build them again.
    std::uint64_t StoreChanges() const { return storeChanges_; }
    // Starts a purchase of one of the game's products; false (and one log
    // line) when the store is not up or does not sell it now.
    bool BuyProductID(const std::string& productId);
    // Only the phone stores of one maker restore purchases; none here does.
    void RestorePurchases(const std::string& platform);

    // The lobby finished a sign-in (LOBBY_DONE): the record's purchases go to
    // the server on this connection, and the store starts if it has not.
    void SignedIn();
    // The lobby server's answer to a receipt (SHOP_BUYGEM): the product it
    // credited, or empty when it did not.
    void ConfirmPendingPurchase(const std::string& productID);

    // ---- what the store reports (public for tests that play the store)
    void OnInitialized(bool ok, const std::string& error);
    void ProcessPurchase(const engine::StorePurchase& purchase);
    void OnPurchaseFailed(const std::string& productId, const std::string& reason);

    // Paid and not yet confirmed by the server, oldest first.
    const std::vector<PendingPurchase>& Pending() const { return pending_; }
    // Sent on the current connection and not answered yet.
    std::size_t AwaitingAnswers() const { return awaiting_.size(); }

    // The stored record. An unreadable one reads as empty, with one log
    // line, and is set aside under kUnreadableKey.
    static std::vector<PendingPurchase> GetTransactions(engine::Prefs& prefs);
    // Writes the record and saves the preferences at once.
    static bool SetTransactions(engine::Prefs& prefs, const std::vector<PendingPurchase>& list);

  private:
    bool Ours(const std::string& productId) const;
    bool SignedInNow() const;
    bool Awaiting(const std::string& receipt) const;
    void Send(const PendingPurchase& p);
    void Store();

    engine::Store& store_;
    engine::Prefs& prefs_;
    const ContentTables& tables_;
    std::string prefix_;
    Host host_;
    std::vector<std::string> products_;
    bool initialized_ = false;
    bool initializing_ = false;
    std::uint64_t storeChanges_ = 0;
    std::uint64_t signedIn_ = 0;  // the connection whose sign-in finished
    std::vector<PendingPurchase> pending_;
    std::vector<PendingPurchase> awaiting_;
    // The store may outlive this object; its calls check this first.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace economy
