// The shop's requests on the development server: every purchase is charged
// against the balance as stored, and every refusal answers with the balances
// as they stand and changes nothing.
#include "Fixture.h"
#include "engine/DevReceipt.h"

namespace devtest {
namespace {

// Runs purchases against a live development server and compares the reply, the stored account and,
// in several tests, the log. A test registers an account, may alter its stored balance with
// Change, signs in, sends a buy request and mostly reads the outcome through AnswerOf. Items are
// largely picked from the catalogue by their properties through First, so prices and ids can
// change without touching the tests. An answer has to be read before the next request is judged:
// replies arrive in one stream, and one left unread would be taken for the next purchase's.
class DevServerShop : public DevServerFixture {
  protected:
    // Gives the first match in catalogue order, or null when nothing matches, so callers assert on
    // the result before using it.
    const devserver::CatalogueItem* First(
        const std::function<bool(const devserver::CatalogueItem&)>& f) {
        for (const auto& it : S().GetCatalogue().Items())
            if (f(it)) return &it;
        return nullptr;
    }
    // The balances of the next LOBBY_COINGEM, and whether an owned list came
    // before it.
    struct Answer {
        // Tells a missing answer from a real balance of nothing, since coins and gems are 0 in
        // both cases.
        bool balances = false;
        int coins = 0, gems = 0;
        bool owned = false;
    };
    static Answer AnswerOf(DevClient& c) {
        Answer a;
        // Messages passed over earlier, such as those of the sign-in, must go first, or an old
        // owned list would count for this purchase.
        c.skipped.clear();
        auto bal = c.Expect(D::FT_LOBBY, D::LOBBY_COINGEM, 3000);
        for (const auto& m : c.skipped)
            a.owned = a.owned || (m[0] == D::FT_SHOP && m[1] == D::SHOP_OWNED);
        // On a timeout the owned flag is still filled in, but balances stays false.
        if (!bal) return a;
        a.balances = true;
        auto r = Read(*bal);
        // The reads advance through the message, coins before gems, so their order is fixed.
        a.coins = r.ReadInt32();
        a.gems = r.ReadInt32();
        return a;
    }
};

TEST_F(DevServerShop, EveryRefusalAnswersWithTheBalancesAndChangesNothing) {
    const Creds creds = Register("shopper1");
    DevClient c(Port());
    SignIn(c, creds);
    const auto* starter = First([](const auto& it) { return it.type == 'M' && !it.inShop; });
    const auto* cheap = First([](const auto& it) {
        return it.type == 'M' && it.inShop && it.isCoin && it.price <= devserver::kStartCoins;
    });
    // Priced in gems above the start balance, so an account that has only spent coins cannot
    // afford it.
    const auto* dear = First([](const auto& it) {
        return it.type == 'F' && it.inShop && !it.isCoin && it.price > devserver::kStartGems;
    });
    const auto& groups = S().GetCatalogue().Groups();
    ASSERT_TRUE(starter && cheap && dear && !groups.empty());
    // Own the cheap mask first, so that buying it again is a refusal.
    c.Send(shop::BuyItemRequest{.value = cheap->id});
    // The balances left by this purchase are the baseline that the refusals below must leave
    // untouched.
    const Answer bought = AnswerOf(c);
    ASSERT_TRUE(bought.owned);
    const int coins = bought.coins, gems = bought.gems;
    // A pack dearer than the gems left.
    const devserver::CatalogueGroup* dearPack = nullptr;
    // The discount is the price charged for the pack. With 10 gems left, a pack at 10 is
    // affordable and passed over, while one at 11 is taken.
    for (const auto& g : groups)
        if (g.discount > gems && !dearPack) dearPack = &g;
    ASSERT_NE(dearPack, nullptr);

    // Holding encoded packets lets one loop send item and pack requests alike.
    struct Case {
        const char* what;
        FPacket request;
    };
    const Case cases[] = {
        {"unknown item", protocol::Encode(shop::BuyItemRequest{.value = 9999})},
        {"item not for sale", protocol::Encode(shop::BuyItemRequest{.value = starter->id})},
        {"item already owned", protocol::Encode(shop::BuyItemRequest{.value = cheap->id})},
        {"item dearer than the gems", protocol::Encode(shop::BuyItemRequest{.value = dear->id})},
        {"unknown pack", protocol::Encode(shop::BuyPackRequest{.value = 250})},
        {"pack dearer than the gems",
         protocol::Encode(shop::BuyPackRequest{.value = dearPack->id})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.Send(k.request);
        const Answer a = AnswerOf(c);
        EXPECT_TRUE(a.balances);
        EXPECT_FALSE(a.owned);
        EXPECT_EQ(a.coins, coins);
        EXPECT_EQ(a.gems, gems);
        // The reply alone could show the right numbers over a changed account, so the stored one
        // is read as well.
        const auto stored = Load(creds.id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->coins, coins);
        EXPECT_EQ(stored->gems, gems);
    }
    // The refusals look alike to the client; the log shows that these two were made for the
    // intended reason.
    EXPECT_TRUE(LogHas("buy refused: item 9999", "not in the catalogue"));
    EXPECT_TRUE(LogHas("buy refused: item " + std::to_string(cheap->id), "already owned"));
}

TEST_F(DevServerShop, TheBalanceCheckedIsTheStoredOneNotTheConnectionsCopy) {
    const Creds creds = Register("shopper2");
    DevClient c(Port());
    SignIn(c, creds);
    const auto* cheap = First([](const auto& it) {
        return it.type == 'T' && it.inShop && it.isCoin && it.price <= devserver::kStartCoins;
    });
    ASSERT_NE(cheap, nullptr);
    // Another connection of the account spent the coins meanwhile.
    Change(creds.id, [](devserver::Account& a) { a.coins = 1; });
    // The start balance covers the price. With 1 coin stored and an item costing more than that,
    // only a check against the store refuses it.
    c.Send(shop::BuyItemRequest{.value = cheap->id});
    const Answer a = AnswerOf(c);
    EXPECT_TRUE(a.balances);
    EXPECT_FALSE(a.owned);
    EXPECT_EQ(a.coins, 1);
    EXPECT_EQ(Load(creds.id)->coins, 1);
    // Starts as the opposite of what is expected, so the check cannot pass unless the callback has
    // run.
    bool owns = true;
    S().WithStore([&](devserver::Store& s) { owns = s.Owns(creds.id, cheap->id); });
    EXPECT_FALSE(owns);
}

TEST_F(DevServerShop, APackChargesItsDiscountOnceAndGivesEveryItemOfIt) {
    const Creds creds = Register("shopper3");
    // Set before the sign-in, and high enough for the first pack to be affordable.
    Change(creds.id, [](devserver::Account& a) { a.gems = 500; });
    DevClient c(Port());
    SignIn(c, creds);
    const auto& g = S().GetCatalogue().Groups().front();
    c.Send(shop::BuyPackRequest{.value = g.id});
    const Answer a = AnswerOf(c);
    EXPECT_TRUE(a.owned);
    EXPECT_EQ(a.gems, 500 - g.discount);
    // The owned flag only says that a list came, so each item is looked up in the store.
    for (const auto* it : S().GetCatalogue().GroupItems(g.id)) {
        bool owns = false;
        S().WithStore([&](devserver::Store& s) { owns = s.Owns(creds.id, it->id); });
        EXPECT_TRUE(owns) << it->id;
    }
    // Owned whole, it is refused and charged no more.
    c.Send(shop::BuyPackRequest{.value = g.id});
    const Answer again = AnswerOf(c);
    EXPECT_FALSE(again.owned);
    // With a discount of 120 the balance stays at 380; a second charge would leave 260.
    EXPECT_EQ(again.gems, 500 - g.discount);
    EXPECT_EQ(Load(creds.id)->gems, 500 - g.discount);
}

TEST_F(DevServerShop, AChaliceOfferIsSpentNotOwnedAndCanBeBoughtAgain) {
    const Creds creds = Register("shopper4");
    Change(creds.id, [](devserver::Account& a) { a.gems = 500; });
    DevClient c(Port());
    SignIn(c, creds);
    const auto* offer = First([](const auto& it) { return it.type == 'C' && it.inShop; });
    ASSERT_NE(offer, nullptr);
    for (int i = 1; i <= 2; ++i) {
        c.Send(shop::BuyItemRequest{.value = offer->id});
        // The chalice count comes ahead of the balances, so it is read first; AnswerOf would pass
        // over it.
        auto chalice = c.Expect(D::FT_LOBBY, D::LOBBY_CHALICE);
        ASSERT_TRUE(chalice);
        // The message carries the running total, not the amount added: an offer of 3 chalices
        // gives 3, then 6.
        EXPECT_EQ(Read(*chalice).ReadInt32(), i * offer->chalices);
        const Answer a = AnswerOf(c);
        EXPECT_EQ(a.gems, 500 - i * offer->price);
    }
}

// A coin bundle is charged on the stored gems too, and refused the same way.
TEST_F(DevServerShop, ACoinBundleIsChargedOnTheStoredGemsAndRefusedWithTheBalances) {
    const Creds creds = Register("banker1");
    const auto& bundles = S().GetCatalogue().Content().coins;
    ASSERT_GE(bundles.size(), 2u);
    const auto b = bundles[1];
    // Exactly the price, the lowest balance that still buys. At a price of 20, 20 gems leave 0,
    // and the 19 set later are refused.
    Change(creds.id, [&](devserver::Account& a) { a.gems = b.price; });
    DevClient c(Port());
    SignIn(c, creds);
    // The value is a zero-based index into the bundle table, so 1 buys bundles[1] and the table's
    // size is the first value out of range.
    c.Send(shop::BuyCoinRequest{.value = 1});
    Answer a = AnswerOf(c);
    EXPECT_EQ(a.gems, 0);
    EXPECT_EQ(a.coins, devserver::kStartCoins + b.count);
    // Another connection's gems are not this one's to spend.
    Change(creds.id, [&](devserver::Account& acc) { acc.gems = b.price - 1; });
    c.Send(shop::BuyCoinRequest{.value = 1});
    a = AnswerOf(c);
    EXPECT_EQ(a.gems, b.price - 1);
    EXPECT_EQ(Load(creds.id)->coins, devserver::kStartCoins + b.count);
    EXPECT_TRUE(LogHas("buy refused: coin bundle 1", "costs more than the balance"));
    // A bundle outside the table is dropped as malformed, answered with nothing.
    c.Send(shop::BuyCoinRequest{.value = static_cast<std::int16_t>(bundles.size())});
    c.Send(shop::BuyCoinRequest{.value = -1});
    EXPECT_TRUE(NothingMoreThan(c));
    EXPECT_TRUE(LogHas("SHOP_BUYCOIN", "no such bundle"));
    EXPECT_EQ(Load(creds.id)->gems, b.price - 1);
}

// A store receipt is credited once: the same receipt again, on this
// connection or another account's, is answered with its product so the
// client closes the purchase, and credits nothing.
TEST_F(DevServerShop, AReceiptIsCreditedOnceAndAnsweredWithoutCreditAfter) {
    const Creds creds = Register("banker2");
    const Creds other = Register("banker3");
    const int bundle = S().GetCatalogue().Content().gemCounts.at(1);
    const std::string product = "com.quorvix.game.gem" + std::to_string(bundle);
    const std::string receipt = engine::DevReceipt(product, engine::NewDevPurchaseId());
    ASSERT_FALSE(receipt.empty());
    // A refused receipt is answered with an empty product, so silence needs a text of its own to
    // be told apart.
    auto answer = [](DevClient& c) {
        auto m = c.Expect(D::FT_SHOP, D::SHOP_BUYGEM);
        return m ? Read(*m).ReadStr16() : std::string("<no answer>");
    };
    DevClient c(Port());
    SignIn(c, creds);
    c.Send(shop::BuyGemRequest{.receipt = receipt});
    auto gem = c.Expect(D::FT_LOBBY, D::LOBBY_GEM);
    ASSERT_TRUE(gem);
    EXPECT_EQ(Read(*gem).ReadInt32(), devserver::kStartGems + bundle);
    EXPECT_EQ(answer(c), product);

    // Emptied so that a balance message sent ahead of the repeated answer shows up in the check
    // below.
    c.skipped.clear();
    c.Send(shop::BuyGemRequest{.receipt = receipt});
    EXPECT_EQ(answer(c), product);
    EXPECT_TRUE(c.skipped.empty()) << "no new balance for a repeated receipt";
    DevClient d(Port());
    SignIn(d, other);
    d.Send(shop::BuyGemRequest{.receipt = receipt});
    EXPECT_EQ(answer(d), product);
    EXPECT_EQ(Load(creds.id)->gems, devserver::kStartGems + bundle);
    EXPECT_EQ(Load(other.id)->gems, devserver::kStartGems);
    // One for the repeat on the first connection, one for the other account's attempt.
    EXPECT_EQ(LogCount("already credited"), 2);

    // Receipts that are no development receipt of a gem bundle are not
    // confirmed: an empty answer, nothing credited.
    const std::string refused[] = {
        "receipt-" + product + "-1",
        "dev:" + product,
        engine::DevReceipt("com.quorvix.game.gem36", "purchase-0001"),
        engine::DevReceipt("com.quorvix.game.coin35", "purchase-0002"),
        "dev:" + product + "/short",
        "",
    };
    for (const std::string& r : refused) {
        SCOPED_TRACE(r);
        c.Send(shop::BuyGemRequest{.receipt = r});
        EXPECT_EQ(answer(c), "");
    }
    // One check after the loop is enough, because a credit from any of the receipts would still
    // show in the total.
    EXPECT_EQ(Load(creds.id)->gems, devserver::kStartGems + bundle);
    EXPECT_TRUE(LogHas("store receipt refused", "not a development receipt"));
}

}  // namespace
}  // namespace devtest
