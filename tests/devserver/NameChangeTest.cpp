// The development server's name change and unlink against the stored
// account: the balance as stored (not the connection's copy of it) is
// checked and charged once per change, and what was not linked is not
// unlinked.
#include "Fixture.h"

namespace devtest {
namespace {

using DevServerNameChange = DevServerFixture;

TEST_F(DevServerNameChange, TheBalanceAsStoredIsCheckedAndChargedOncePerChange) {
    const Creds creds = Register("twin1");
    Change(creds.id, [](devserver::Account& acc) { acc.coins = 20000; });
    DevClient c(Port());
    SignIn(c, creds);
    auto change = [&](const std::string& nick) {
        c.Send(lobby::ChangeNameRequest{.nick = nick});
        auto reply = c.Expect(D::FT_LOBBY, D::LOBBY_CHANGENAME);
        EXPECT_TRUE(reply);
        return reply ? *reply : Bytes{0, 0, 0};
    };
    // Spent elsewhere since the sign-in (a match, another device): the
    // connection's own copy still shows 20,000.
    Change(creds.id, [](devserver::Account& acc) { acc.coins = 14000; });
    EXPECT_EQ(change("Pollux")[2], D::FAILED);
    EXPECT_TRUE(LogHas("name change refused", "balance"));
    // Earned elsewhere: enough for exactly two changes.
    Change(creds.id, [](devserver::Account& acc) { acc.coins = 30000; });
    auto ok = Read(change("Castor"));
    EXPECT_EQ(ok.ReadByte(), D::SUCCESS);
    EXPECT_EQ(ok.ReadStr8(), "Castor");
    ok.ReadInt32();
    EXPECT_EQ(ok.ReadInt32(), 15000);
    EXPECT_EQ(Read(change("Castor2")).ReadByte(), D::SUCCESS);
    EXPECT_EQ(change("Castor3")[2], D::FAILED);
    const auto stored = Load(creds.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->nick, "Castor2");
    EXPECT_EQ(stored->coins, 0);
}

TEST_F(DevServerNameChange, AnUnlinkOfNothingLinkedFails) {
    const Creds creds = Register("lone1");
    DevClient c(Port());
    SignIn(c, creds);
    c.Send(lobby::UnlinkRequest{.provider = 2});
    auto reply = c.Expect(D::FT_LOBBY, D::LOBBY_UNLINK);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[2], D::FAILED);
    c.Send(lobby::LinkRequest{.provider = 2, .token = "dev:lone"});
    ASSERT_TRUE(c.Expect(D::FT_LOBBY, D::LOBBY_LINK));
    c.Send(lobby::UnlinkRequest{.provider = 2});
    reply = c.Expect(D::FT_LOBBY, D::LOBBY_UNLINK);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (Bytes{D::FT_LOBBY, D::LOBBY_UNLINK, D::SUCCESS, 2}));
    c.Send(lobby::UnlinkRequest{.provider = 2});
    reply = c.Expect(D::FT_LOBBY, D::LOBBY_UNLINK);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[2], D::FAILED) << "unlinked once";
}

}  // namespace
}  // namespace devtest
