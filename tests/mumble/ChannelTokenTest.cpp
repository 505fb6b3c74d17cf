#include <gtest/gtest.h>

#include "mumble/ChannelToken.h"

using mumble::ChannelToken;

// RFC 4231 test case 2 pins the construction; the rest is what the access
// rules rely on: one token per secret and channel, and no token from an
// empty secret that equals anyone's.
TEST(ChannelToken, IsHmacSha256InLowerHex) {
    EXPECT_EQ(ChannelToken("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(ChannelToken, DiffersByChannelAndBySecret) {
    const std::string a = ChannelToken("secret-a", "qv-ABC123");
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a, ChannelToken("secret-a", "qv-ABC123"));
    EXPECT_NE(a, ChannelToken("secret-a", "qv-ABC123_2"));
    EXPECT_NE(a, ChannelToken("secret-b", "qv-ABC123"));
    EXPECT_NE(a, ChannelToken("", "qv-ABC123"));
}
