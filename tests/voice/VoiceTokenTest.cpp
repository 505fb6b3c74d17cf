/*
 * Checks the voice token code from the bottom up: the digest and the keyed digest against fixed
 * hex vectors, then the text encoding, then whole tokens. The last test leans on the pieces the
 * earlier ones cover, because it signs hand-written payloads with HmacSha256 and Base64Url to
 * reach checks that MakeToken's own output would not trip. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "voice/AccessToken.h"

using namespace voice;

TEST(VoiceToken, Sha256KnownDigests) {
    EXPECT_EQ(ToHex(Sha256("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ToHex(Sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks: the padding spills into a second block.
    EXPECT_EQ(ToHex(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(ToHex(Sha256(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(VoiceToken, HmacSha256MatchesPublishedVectors) {
    struct Case {
        std::string key, data, mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        // A key longer than one block is hashed first.
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (auto& c : cases) EXPECT_EQ(ToHex(HmacSha256(c.key, c.data)), c.mac) << c.data;
}

TEST(VoiceToken, Base64UrlRoundTripsEveryLength) {
    std::string bytes;
    // Lengths 0 to 39 go through each remainder modulo 3, so the one-byte and two-byte tails are
    // met as well as whole groups.
    for (int i = 0; i < 40; ++i) {
        std::string enc = Base64Url(bytes);
        EXPECT_EQ(enc.find_first_of("+/="), std::string::npos);
        auto dec = FromBase64Url(enc);
        ASSERT_TRUE(dec) << i;
        EXPECT_EQ(*dec, bytes);
        // Appended after the checks, so the first pass encodes the empty string. The step of 37
        // varies the bytes: 200, 237, then 274, which is stored as 18.
        bytes += static_cast<char>(i * 37 + 200);
    }
    EXPECT_FALSE(FromBase64Url("abcde"));  // a length no encoding has
    EXPECT_FALSE(FromBase64Url("ab+c"));
}

TEST(VoiceToken, SignedClaimsVerifyOnlyWithTheSameKeyAndUntouched) {
    TokenClaims c{
        "quorvix", "join", "qvvoice:account/quorvix/Ana-3@d", "qvvoice:channel/np/quorvix/r1@d",
        1000,      7};
    std::string t = MakeToken(c, "k1");
    auto back = VerifyToken(t, "k1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->issuer, c.issuer);
    EXPECT_EQ(back->action, c.action);
    EXPECT_EQ(back->subject, c.subject);
    EXPECT_EQ(back->target, c.target);
    EXPECT_EQ(back->expiresUtcSec, 1000);
    EXPECT_EQ(back->serial, 7u);
    EXPECT_EQ(t.find("k1"), std::string::npos);

    EXPECT_FALSE(VerifyToken(t, "k2"));
    EXPECT_FALSE(VerifyToken("", "k1"));
    EXPECT_FALSE(VerifyToken(t.substr(0, t.find('.')), "k1"));
    // A changed payload (say, a later expiry) no longer matches its signature.
    TokenClaims later = c;
    later.expiresUtcSec = 99999;
    // Only the payload half of this token is kept, and that half does not depend on the key.
    std::string forged = MakeToken(later, "k2");
    forged = forged.substr(0, forged.find('.')) + t.substr(t.find('.'));
    EXPECT_FALSE(VerifyToken(forged, "k1"));
    // A signed payload that is not a claims object is refused too, and so is
    // one whose expiry or serial is not a whole number that fits.
    auto sign = [](const std::string& json) {
        // Signs any text correctly, so a refusal below comes from the claim checks and not from
        // the signature.
        const std::string payload = Base64Url(json);
        return payload + "." +
               Base64Url(std::string(
                   reinterpret_cast<const char*>(HmacSha256("k1", payload).data()), 32));
    };
    // Each pair spoils one number and leaves the other valid. 18446744073709551615 is whole but
    // above the signed 64-bit maximum; -1 is whole too, but the serial is unsigned.
    for (const char* numbers :
         {R"("exp":1e300,"vxi":1)", R"("exp":1.5,"vxi":1)", R"("exp":18446744073709551615,"vxi":1)",
          R"("exp":1,"vxi":-1)", R"("exp":1,"vxi":1e30)"}) {
        EXPECT_FALSE(VerifyToken(
            sign(std::string(R"({"iss":"q","act":"login","sub":"s","tgt":"",)") + numbers + "}"),
            "k1"))
            << numbers;
    }
    // A negative expiry, an empty target and serial 0 are all valid claims; verification compares
    // the expiry with no clock.
    EXPECT_TRUE(VerifyToken(
        sign(R"({"iss":"q","act":"login","sub":"s","tgt":"","exp":-5,"vxi":0})"), "k1"));
    std::string junk = Base64Url("[1,2]");
    EXPECT_FALSE(
        VerifyToken(junk + "." +
                        Base64Url(std::string(
                            reinterpret_cast<const char*>(HmacSha256("k1", junk).data()), 32)),
                    "k1"));
}
