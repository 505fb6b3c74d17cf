#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include "Fixture.h"
#include "engine/DevReceipt.h"
#include "protocol/Notice.h"

namespace devtest {
namespace {

class DevServerStorage : public DevServerFixture {
  protected:
    // A coin-priced mask the start balance pays for.
    const devserver::CatalogueItem* CheapMask() {
        for (const auto& it : S().GetCatalogue().Items()) {
            if (it.type == 'M' && it.inShop && it.isCoin && it.price > 0 &&
                it.price <= devserver::kStartCoins)
                return &it;
        }
        return nullptr;
    }

    static std::pair<int, int> Balances(const Bytes& coinGem) {
        auto r = Read(coinGem);
        const int coins = r.ReadInt32();
        return {coins, r.ReadInt32()};
    }

    bool Owns(const std::string& id, std::int16_t item) {
        bool owns = false;
        S().WithStore([&](devserver::Store& s) { owns = s.Owns(id, item); });
        return owns;
    }
};

// Another program holding the database's write lock, as a second writer of
// the same file would.
struct WriteLock {
    sqlite3* db = nullptr;
    explicit WriteLock(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() { Release(); }
    void Release() {
        if (!db) return;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
};

// A change of the profile the database would not take is not confirmed:
// the client keeps showing what is stored.
TEST_F(DevServerStorage, ABusyDatabaseConfirmsNoProfileChange) {
    const Creds creds = Register("busy3");
    DevClient c(Port());
    SignIn(c, creds);
    WriteLock lock(dbPath_);
    c.Send(lobby::ProfileAboutRequest{.about = "first"});
    EXPECT_TRUE(NothingMoreThan(c));
    EXPECT_TRUE(LogHas("about text of", "not stored"));
    lock.Release();
    c.Send(lobby::ProfileAboutRequest{.about = "second"});
    auto about = c.Expect(D::FT_LOBBY, D::LOBBY_PROFILEABOUT);
    ASSERT_TRUE(about);
    EXPECT_EQ(Read(*about).ReadStr16(), "second");
}

TEST_F(DevServerStorage, ABusyDatabaseFailsAPurchaseCleanlyAndTheNextOneGoesThrough) {
    const Creds creds = Register("busy1");
    DevClient c(Port());
    SignIn(c, creds);
    const auto* mask = CheapMask();
    ASSERT_NE(mask, nullptr);
    const int gemBundle = S().GetCatalogue().Content().gemCounts.at(0);
    const std::string product = "com.quorvix.gem" + std::to_string(gemBundle);
    const std::string receipt = engine::DevReceipt(product, "busy-purchase-1");

    WriteLock lock(dbPath_);
    // The item: the balances as they stand and a notice, no new owned list.
    c.Send(shop::BuyItemRequest{.value = mask->id});
    auto bal = c.Next();
    ASSERT_TRUE(bal);
    ASSERT_EQ((*bal)[1], D::LOBBY_COINGEM);
    EXPECT_EQ(Balances(*bal), std::make_pair(devserver::kStartCoins, devserver::kStartGems));
    auto notice = c.Next();
    ASSERT_TRUE(notice);
    EXPECT_EQ((*notice)[0], D::FT_NOTICE);
    EXPECT_EQ((*notice)[1], D::NOTICE_CUSTOMLANGUAGE);
    // The store purchase is not confirmed (an empty product id only takes the
    // loading screen away), so the store offers it again later.
    c.Send(shop::BuyGemRequest{.receipt = receipt});
    ASSERT_TRUE(c.Expect(D::FT_LOBBY, D::LOBBY_COINGEM));
    auto gem = c.Expect(D::FT_SHOP, D::SHOP_BUYGEM);
    ASSERT_TRUE(gem);
    EXPECT_EQ(Read(*gem).ReadStr16(), "");
    EXPECT_TRUE(NothingMoreThan(c));
    EXPECT_FALSE(Owns(creds.id, mask->id));
    EXPECT_EQ(Load(creds.id)->gems, devserver::kStartGems);
    EXPECT_TRUE(LogHas("purchase of item " + std::to_string(mask->id), "not stored"));

    lock.Release();
    c.Send(shop::BuyItemRequest{.value = mask->id});
    ASSERT_TRUE(c.Expect(D::FT_SHOP, D::SHOP_OWNED));
    bal = c.Expect(D::FT_LOBBY, D::LOBBY_COINGEM);
    ASSERT_TRUE(bal);
    EXPECT_EQ(Balances(*bal).first, devserver::kStartCoins - mask->price);
    EXPECT_TRUE(Owns(creds.id, mask->id));
    c.Send(shop::BuyGemRequest{.receipt = receipt});
    gem = c.Expect(D::FT_SHOP, D::SHOP_BUYGEM);
    ASSERT_TRUE(gem);
    EXPECT_EQ(Read(*gem).ReadStr16(), product);
    EXPECT_EQ(Load(creds.id)->gems, devserver::kStartGems + gemBundle);
}

// The server runs in a child process that is killed without warning while
// purchases are on their way. Each purchase changes coins and gems together,
// so a torn or doubled one shows as balances that no whole number of
// purchases explains.
TEST_F(DevServerStorage, AKilledServerKeepsEveryAcknowledgedPurchaseAndDoublesNothing) {
    const Creds creds = Register("kill1");
    const auto bundle = S().GetCatalogue().Content().coins.at(0);
    ASSERT_GT(bundle.price, 0);
    constexpr int kPurchases = 40;
    const int gems = bundle.price * kPurchases;
    Change(creds.id, [&](devserver::Account& a) { a.gems = gems; });
    server_.reset();

    int ports[2];
    ASSERT_EQ(::pipe(ports), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ports[0]);
        auto o = Defaults();
        o.log = [](const std::string&) {};
        devserver::Server s(o);
        const int port = s.Start() ? s.Port() : 0;
        [[maybe_unused]] const auto n = ::write(ports[1], &port, sizeof port);
        for (;;) ::pause();
    }
    ::close(ports[1]);
    // Whatever fails below, the child does not outlive the test.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{child};
    int port = 0;
    ASSERT_EQ(::read(ports[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ::close(ports[0]);
    ASSERT_NE(port, 0);

    int acknowledged = 0;
    {
        DevClient c(port);
        c.Send(SignInMessage(creds));
        ASSERT_TRUE(c.Expect(D::FT_LOBBY, D::LOBBY_DONE));
        // Half acknowledged one by one, then the rest sent at once and the
        // server killed while it works through them.
        for (int i = 0; i < kPurchases / 2; ++i) {
            c.Send(shop::BuyCoinRequest{.value = 0});
            ASSERT_TRUE(c.Expect(D::FT_LOBBY, D::LOBBY_COINGEM));
            ++acknowledged;
        }
        for (int i = kPurchases / 2; i < kPurchases; ++i) c.Send(shop::BuyCoinRequest{.value = 0});
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        reaper.pid = 0;
        while (c.Expect(D::FT_LOBBY, D::LOBBY_COINGEM)) ++acknowledged;
    }

    Start(Defaults());
    const auto a = Load(creds.id);
    ASSERT_TRUE(a);
    ASSERT_EQ((gems - a->gems) % bundle.price, 0) << "a purchase was torn";
    const int stored = (gems - a->gems) / bundle.price;
    EXPECT_GE(stored, acknowledged);
    EXPECT_LE(stored, kPurchases);
    EXPECT_EQ(a->coins, devserver::kStartCoins + stored * bundle.count) << "torn or doubled";
}

}  // namespace
}  // namespace devtest
