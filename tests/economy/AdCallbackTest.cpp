/*
 * Checks both ends of the ad reward exchange: signing the callback query, and turning the server's
 * status and body into a text id with its arguments. The signature is compared with a separately
 * composed HMAC, so the expected value does not come from the code under test.
 */
#include <gtest/gtest.h>

#include "economy/AdCallback.h"
#include "engine/Sha256.h"
#include "voice/AccessToken.h"

namespace {

using economy::AdCreditOf;
using economy::AdCreditText;

TEST(AdCallback, TheSignatureIsTheHmacOfTheQueryAddedLast) {
    // Keys longer than a block are hashed first; both paths against another
    // implementation.
    for (const std::string& key :
         {std::string("k"), std::string(100, 'x'), std::string("quorvix-dev")}) {
        // The signature covers the query exactly as written, the empty custom_data field included.
        // The two functions take key and query in opposite order.
        const std::string q = "user_id=a&custom_data=&transaction_id=t";
        EXPECT_EQ(economy::SignAdQuery(q, key),
                  q + "&signature=" + engine::ToHex(voice::HmacSha256(key, q)))
            << key.size();
    }
    const std::string a = economy::NewAdTransactionId(), b = economy::NewAdTransactionId();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

// The status outranks the body: the line that credits 100 coins at 200 yields IDS_ADREWARDNONE at
// 409. An exp of 0 selects the coins-only text, and daily=1 shows no number even beside exp=100.
TEST(AdCallback, TheAnswerSaysWhatWasCreditedOrThatNothingWas) {
    const struct {
        int status;
        std::string body;
        AdCreditText want;
    } cases[] = {
        {200, "credited coins=100\n", {"IDS_ADREWARDCOINS", {"100"}}},
        {200, "credited coins=25 exp=50\n", {"IDS_ADREWARDCOINSEXP", {"25", "50"}}},
        {200, "credited coins=25 exp=0\n", {"IDS_ADREWARDCOINS", {"25"}}},
        {200, "credited multiplier=5\n", {"IDS_ADREWARDMULTIPLIER", {"5"}}},
        {200, "credited daily=1 exp=100\n", {"IDS_ADREWARDDAILY", {}}},
        {200, "credited\n", {"IDS_ADREWARDCREDITED", {}}},
        // Values that no server writes are left out, not shown.
        {200, "credited coins=-5 coins=1e9 coins=<b>\n", {"IDS_ADREWARDCREDITED", {}}},
        {200, "credited coins=9999999999\n", {"IDS_ADREWARDCREDITED", {}}},
        {200, "OK\n", {"IDS_ADREWARDNONE", {}}},
        {409, "credited coins=100\n", {"IDS_ADREWARDNONE", {}}},
        {503, "not stored\n", {"IDS_ADREWARDNONE", {}}},
        {0, "", {"IDS_ADREWARDNONE", {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(AdCreditOf(c.status, c.body), c.want) << c.body;
}

}  // namespace
