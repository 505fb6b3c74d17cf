#include "Fixture.h"
#include "economy/AdCallback.h"

namespace devtest {
namespace {

class DevServerAdVerify : public DevServerFixture {
  protected:
    std::string Reply(const std::string& query) {
        return HttpGet(S().NewsPort(),
                       "GET /ads/verify" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    static std::string Fields(const Creds& c, const std::string& placement,
                              const std::string& transaction) {
        return "user_id=" + c.id + "&custom_data=" + placement + "&transaction_id=" + transaction;
    }
};

TEST_F(DevServerAdVerify, OnlyACallbackSignedWithTheSharedKeyIsCredited) {
    const Creds c = Register("sig1");
    const std::string fields = Fields(c, "wheel", "tx-1");
    const std::string good = SignAdQuery(fields);
    const std::string sig = good.substr(good.rfind('=') + 1);
    const struct {
        std::string query;
        int status;
    } refused[] = {
        {"?" + fields, 403},                                  // not signed
        {"?" + SignAdQuery(fields, "guessed-key"), 403},      // another key
        {"?" + fields + "&signature=", 403},                  // empty
        {"?" + fields + "&signature=" + sig.substr(2), 403},  // short
        {"?" + fields + "&signature=" + sig + "00", 403},     // long
        {"?" + fields + "&signature=" + std::string(64, 'z'), 403},
        // A signed callback with its account, placement or id changed.
        {"?" + Fields(Register("sig2"), "wheel", "tx-1") + "&signature=" + sig, 403},
        {"?" + Fields(c, "daily", "tx-1") + "&signature=" + sig, 403},
        {"?" + Fields(c, "wheel", "tx-2") + "&signature=" + sig, 403},
        // The signature must come last, over everything before it.
        {"?signature=" + sig + "&" + fields, 403},
        // Signed but incomplete or with an id no back end writes.
        {"?" + SignAdQuery("user_id=" + c.id + "&custom_data=wheel"), 400},
        {"?" + SignAdQuery(Fields(c, "wheel", "")), 400},
        {"?" + SignAdQuery(Fields(c, "wheel", std::string(65, 'a'))), 400},
        {"?" + SignAdQuery(Fields(c, "wheel", "a%20b")), 400},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(AdStatus(S().NewsPort(), r.query), r.status) << r.query;
    }
    EXPECT_EQ(Load(c.id)->wheelMultiplier, 0);

    const std::string reply = Reply("?" + good);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("credited multiplier=1"), std::string::npos) << reply;
    EXPECT_EQ(Load(c.id)->wheelMultiplier, 1);
    // The key is nobody's business but the two ends'.
    EXPECT_FALSE(LogHas(devserver::kDevelopmentAdsKey));
}

TEST_F(DevServerAdVerify, EachCallbackCreditsOnceEvenWhenItWasRefusedBefore) {
    const Creds c = Register("sig3");
    const std::string menu = "?" + SignAdQuery(Fields(c, "", "menu-1"));
    EXPECT_EQ(AdStatus(S().NewsPort(), menu), 200);
    const int once = Load(c.id)->coins;
    EXPECT_EQ(AdStatus(S().NewsPort(), menu), 409);  // replayed
    EXPECT_EQ(Load(c.id)->coins, once);

    // A daily double refused (nothing earned yet) stays spent: sending it
    // again once the day's match is played pays nothing either.
    const std::string daily = "?" + SignAdQuery(Fields(c, "daily", "daily-1"));
    EXPECT_EQ(AdStatus(S().NewsPort(), daily), 409);
    Change(c.id, [](devserver::Account&) {});
    S().WithStore([&](devserver::Store& s) {
        auto d = s.Days(c.id);
        d.dailyPlayed = true;
        ASSERT_TRUE(s.SaveDays(c.id, d));
    });
    EXPECT_EQ(AdStatus(S().NewsPort(), daily), 409);
    EXPECT_EQ(Load(c.id)->dailyDoubled, 0);
    EXPECT_EQ(AdStatus(S().NewsPort(), "?" + SignAdQuery(Fields(c, "daily", "daily-2"))), 200);
    EXPECT_EQ(Load(c.id)->dailyDoubled, 1);

    // Remembered in the database, so a restart does not forget them.
    Start(Defaults());
    EXPECT_EQ(AdStatus(S().NewsPort(), menu), 409);
    EXPECT_EQ(Load(c.id)->coins, once);
}

TEST_F(DevServerAdVerify, TheKeyIsASettingOfTheServer) {
    auto o = Defaults();
    o.adsVerifyKey = "operator-key";
    Start(std::move(o));
    const Creds c = Register("sig4");
    EXPECT_EQ(AdStatus(S().NewsPort(), "?" + SignAdQuery(Fields(c, "wheel", "k-1"))), 403);
    EXPECT_EQ(
        AdStatus(S().NewsPort(), "?" + SignAdQuery(Fields(c, "wheel", "k-2"), "operator-key")),
        200);
    EXPECT_EQ(Load(c.id)->wheelMultiplier, 1);
}

// The desktop test advertisement signs as the back end does, with the same
// development key and under the same setting's name.
TEST_F(DevServerAdVerify, TheClientsTestAdvertisementIsAcceptedWithTheDefaults) {
    EXPECT_STREQ(economy::kDevelopmentAdsKey, devserver::kDevelopmentAdsKey);
    EXPECT_STREQ(economy::kAdsVerifyKeyVariable, devserver::kAdsVerifyKeyVariable);
    const Creds c = Register("sig5");
    const std::string fields = Fields(c, "", economy::NewAdTransactionId());
    const std::string reply =
        Reply("?" + economy::SignAdQuery(fields, economy::kDevelopmentAdsKey));
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    const auto body = reply.substr(reply.find("\r\n\r\n") + 4);
    EXPECT_EQ(economy::AdCreditOf(200, body).key, "IDS_ADREWARDCOINS");
}

}  // namespace
}  // namespace devtest
