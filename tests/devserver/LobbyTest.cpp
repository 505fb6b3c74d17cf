/*
 * Runs the server's lobby side over real connections: accounts are registered, signed in, renamed,
 * linked, given purchases and paid for quests. A test typically registers an account, signs in on
 * a DevClient, sends requests and compares the reply bytes, then reads the stored account back
 * with Load to see that message and database agree. Refusals are tested next to successes, as an
 * explicit result code or as silence plus a log line. Requests outside the login category are
 * heard only after a sign-in on the same connection, so the order of calls matters.
 */
#include <fstream>
#include <iterator>

#include "Fixture.h"

namespace devtest {
namespace {

using DevServerLobby = DevServerFixture;

// Category and sub-code, the first two bytes of a message. There is no length check, so the
// message must hold at least two bytes.
std::pair<int, int> Code(const Bytes& b) {
    return {b[0], b[1]};
}

TEST_F(DevServerLobby, RegisterThenSignInSendsTheProfileAndEndsWithDone) {
    const Creds creds = Register("Ana1");
    ASSERT_EQ(creds.id.size(), 36u);
    ASSERT_FALSE(creds.hash.empty());

    DevClient c(Port());
    const auto msgs = SignIn(c, creds);
    ASSERT_FALSE(msgs.empty());

    // The order is part of what is tested, and the checks below pick messages by index: 0 profile,
    // 1 balance, 4 ranking, 8 shop list, 9 owned items. A message added in the middle shifts those
    // indexes too.
    const std::vector<std::pair<int, int>> order = {
        {D::FT_LOBBY, D::LOBBY_MYINFO},       {D::FT_LOBBY, D::LOBBY_COINGEM},
        {D::FT_LOBBY, D::LOBBY_CULTPASS},     {D::FT_LOBBY, D::LOBBY_CHALICE},
        {D::FT_LOBBY, D::LOBBY_RANK},         {D::FT_LOBBY, D::LOBBY_QUEST},
        {D::FT_LOBBY, D::LOBBY_DAILYREWARDS}, {D::FT_LOBBY, D::LOBBY_PROFILEABOUT},
        {D::FT_SHOP, D::SHOP_LIST},           {D::FT_SHOP, D::SHOP_OWNED},
        {D::FT_LOBBY, D::LOBBY_WHEELREWARDS}, {D::FT_LOBBY, D::LOBBY_DONE}};
    // Must stop the test on a mismatch, since the loop and the later checks index msgs without
    // looking at its size.
    ASSERT_EQ(msgs.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(Code(msgs[i]), order[i]) << "message " << i;

    // The whole profile of a fresh account, byte for byte.
    auto me = Msg(D::FT_LOBBY, D::LOBBY_MYINFO);
    // Fields have no tags on the wire, so their order and widths are the format. A field added to
    // the profile must be added here at the same position.
    me.AddStr16("Ana1");
    me.AddInt32(1);                             // first of that nick
    me.AddInt32(1);                             // level
    me.AddInt32(0);                             // exp
    me.AddInt32(500);                           // exp the level needs
    me.AddByte(1);                              // rank badge of rating 1000
    me.AddByte(0);                              // most played
    me.AddInt16(0);                             // win ratio
    for (int i = 0; i < 4; ++i) me.AddByte(0);  // mask, frame, background, tomb
    me.AddInt32(0);                             // chalices
    me.AddByte(0);                              // no cult pass
    me.AddInt32(0);
    me.AddInt32(0);
    me.AddInt32(1000);  // cult level exp
    me.AddInt32(1000);  // rating
    me.AddByte(1);      // season
    me.AddInt32(1);     // place
    me.AddByte(0);      // show level
    const auto want = me.Payload();
    EXPECT_EQ(msgs[0], Bytes(want.begin(), want.end()));

    auto coingem = Read(msgs[1]);
    EXPECT_EQ(coingem.ReadInt32(), devserver::kStartCoins);
    EXPECT_EQ(coingem.ReadInt32(), devserver::kStartGems);

    // Exactly ten places, the only account first.
    auto rank = Read(msgs[4]);
    EXPECT_EQ(rank.ReadStr16(), "Ana1");
    EXPECT_EQ(rank.ReadInt32(), 1);
    EXPECT_EQ(rank.ReadInt32(), 1000);
    // The two numbers of an empty place are read only to move on to the next name. With all ten
    // places consumed, the zero remainder below proves that there is no eleventh.
    for (int i = 1; i < 10; ++i) {
        EXPECT_EQ(rank.ReadStr16(), "");
        rank.ReadInt32();
        rank.ReadInt32();
    }
    EXPECT_EQ(rank.Remaining(), 0u);

    // The catalogue is the server's own, and the starters are owned.
    const FPacket list = S().GetCatalogue().ListMessage();
    EXPECT_EQ(msgs[8], Bytes(list.Payload().begin(), list.Payload().end()));
    auto owned = Read(msgs[9]);
    const auto starters = S().GetCatalogue().Starters();
    // The count comes first and must match before the loop, which reads one id per starter in the
    // order Starters() gives them.
    ASSERT_EQ(owned.ReadInt16(), static_cast<int>(starters.size()));
    for (auto id : starters) EXPECT_EQ(owned.ReadInt16(), id);
}

// Four refusals, each wrong in one respect: a hash one character too long, no hash, a well-formed
// id that nobody has, and SQL text in place of an id.
TEST_F(DevServerLobby, SignInChecksIdAndHash) {
    const Creds good = Register("bobby");
    const struct {
        const char* name;
        Creds creds;
    } cases[] = {
        {"wrong hash", {good.id, good.hash + "0"}},
        {"empty hash", {good.id, ""}},
        {"unknown id", {"00000000-0000-4000-8000-000000000000", good.hash}},
        {"not an id", {"' OR 1=1 --", good.hash}},
    };
    for (const auto& tc : cases) {
        DevClient c(Port());
        c.Send(SignInMessage(tc.creds));
        auto reply = c.Expect(D::FT_LOGIN, D::LOGIN_SIGNIN);
        ASSERT_TRUE(reply) << tc.name;
        // Category, sub-code and result, nothing else. The reply is the same for a wrong hash and
        // an unknown id, so it does not tell which ids exist.
        EXPECT_EQ(reply->size(), 3u) << tc.name;
        EXPECT_EQ((*reply)[2], D::FAILED) << tc.name;
        // Nothing of the account follows a refusal.
        EXPECT_TRUE(NothingMoreThan(c)) << tc.name;
    }
    // The refused attempts above must not have locked or changed the account.
    DevClient ok(Port());
    auto msgs = SignIn(ok, good);
    EXPECT_FALSE(msgs.empty());
}

// Result 1 is an accepted nick, 2 a refused one. The cases mark the edges: 3 characters fail and 4
// pass, 12 pass and 13 fail. Blanks around the nick are cut off before the check, while a blank,
// hyphen, underscore or accented letter inside it is refused.
TEST_F(DevServerLobby, RegistrationChecksTheNickRuleAgain) {
    const struct {
        const char* nick;
        int result;
    } cases[] = {
        {"abc", 2},
        {"abcd", 1},
        {"abcdefghijkl", 1},
        {"abcdefghijklm", 2},
        {"ab cd", 2},
        {"ab-cd", 2},
        {"ab_cd", 2},
        {"  Zeta9  ", 1},
        {"x'); DROP TABLE accounts;--", 2},
        {"\xc3\xa9t\xc3\xa9s", 2},
    };
    for (const auto& tc : cases) {
        int result = 0;
        Register(tc.nick, &result);
        EXPECT_EQ(result, tc.result) << tc.nick;
    }
    // A nick taken before gets the next number.
    const Creds again = Register("abcd");
    ASSERT_FALSE(again.id.empty());
    auto a = Load(again.id);
    ASSERT_TRUE(a);
    // The table above already registered "abcd" once, so this account is number 2. The longer
    // "abcdefghijkl" is a different nick and does not count.
    EXPECT_EQ(a->nickQueue, 2);
    auto trimmed = Register("Zeta9");
    EXPECT_EQ(Load(trimmed.id)->nick, "Zeta9");
}

TEST_F(DevServerLobby, OnlyASaltedHashOfTheSecretIsStored) {
    const Creds creds = Register("secret1");
    server_.reset();  // closes the database so every page is in the file
    std::ifstream f(dbPath_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // Finding the id shows that the account row really is in these bytes. Without that, the
    // missing secret on the next line would prove nothing.
    EXPECT_NE(bytes.find(creds.id), std::string::npos);
    EXPECT_EQ(bytes.find(creds.hash), std::string::npos);
}

// The broken requests go out first and one valid request follows. Its answer shows both that the
// connection survived and that everything before it has been dealt with.
TEST_F(DevServerLobby, MalformedMessagesAreDroppedAndTheConnectionGoesOn) {
    const Creds creds = Register("carol");
    DevClient c(Port());
    SignIn(c, creds);

    // A nick whose length byte promises more than the message holds.
    auto shortNick = Msg(D::FT_LOBBY, D::LOBBY_CHANGENAME);
    // Promises 50 characters and delivers 3, so a reader that trusted the length would run 47
    // bytes past the end.
    shortNick.AddByte(50);
    shortNick.AddString("abc");
    c.Send(shortNick);
    // A buy request without its item id, an equip with half of one.
    c.Send(Msg(D::FT_SHOP, D::SHOP_BUYITEM));
    // The item id is a 16-bit number, so a single byte is half of it.
    auto half = Msg(D::FT_LOBBY, D::LOBBY_ITEMSELECT);
    half.AddByte(1);
    c.Send(half);
    // Unknown categories and sub-codes, a lone category byte, the keep-alive.
    auto unknown = Msg(9, 9);
    c.Send(unknown);
    c.Send(Msg(D::FT_LOBBY, 200));
    // Built by hand because Msg writes both a category and a sub-code, and here the sub-code has
    // to be absent.
    FPacket lone(FPacket::PacketSize);
    lone.AddByte(D::FT_ROOM);
    c.Send(lone);
    c.Send(protocol::keepalive::KeepAlive{});
    // An empty frame is read and dropped.
    c.SendRaw({0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA});

    c.Send(lobby::ProfileAboutRequest{.about = "still here"});
    auto reply = c.Expect(D::FT_LOBBY, D::LOBBY_PROFILEABOUT);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Read(*reply).ReadStr16(), "still here");
    // Nothing was answered to the broken requests.
    EXPECT_TRUE(c.skipped.empty());
    // Each log line names the message and the field at which reading stopped. For the lone
    // category byte that field is the sub-code itself.
    EXPECT_TRUE(LogHas("LOBBY_CHANGENAME", "'nick'"));
    EXPECT_TRUE(LogHas("SHOP_BUYITEM", "'itemId'"));
    EXPECT_TRUE(LogHas("FT_ROOM", "'sub-code'"));

    // A truncated sign-in on a fresh connection, then a good one on the same.
    DevClient d(Port());
    // The length says 36, the size of a full id, but only 10 characters follow. The message is
    // dropped without using up the connection's chance to sign in.
    auto cut = Msg(D::FT_LOGIN, D::LOGIN_SIGNIN);
    cut.AddInt16(36);
    cut.AddString(creds.id.substr(0, 10));
    d.Send(cut);
    EXPECT_FALSE(SignIn(d, creds).empty());
}

// One connection signs in first and stays open while others break the framing. Its answer at the
// end shows that only the offenders were closed.
TEST_F(DevServerLobby, BadFramingClosesOnlyThatConnection) {
    const Creds creds = Register("dave1");
    DevClient good(Port());
    SignIn(good, creds);

    // A frame is AA 55, a 16-bit length with the low byte first, the payload, then 55 AA. In the
    // last case 01 00 announces one byte, 02 is that byte, and 55 55 stands where 55 AA belongs.
    // FF FF reads as -1 in a signed 16-bit length.
    const std::vector<Bytes> broken = {
        {0x00, 0x01, 0x02},                          // no start marker
        {0xAA, 0x00},                                // second marker wrong
        {0xAA, 0x55, 0xFF, 0xFF},                    // negative length
        {0xAA, 0x55, 0x01, 0x00, 0x02, 0x55, 0x55},  // end marker wrong
    };
    for (const auto& bytes : broken) {
        DevClient bad(Port());
        bad.SendRaw(bytes);
        EXPECT_TRUE(bad.ClosedByPeer());
    }
    // A payload larger than any request, framed correctly, is still only read.
    DevClient big(Port());
    // Three leading bytes and 30000 letters make 30003, still below 32767, so the length stays
    // positive in the frame and the framing is valid.
    FPacket huge(FPacket::PacketSize);
    huge.AddByte(D::FT_LOBBY);
    huge.AddByte(D::LOBBY_PROFILEABOUT);
    huge.AddByte(255);
    for (int i = 0; i < 30000; ++i) huge.AddByte('x');
    big.Send(huge);

    const auto about = protocol::Encode(lobby::ProfileAboutRequest{.about = "ok"});
    good.Send(about);
    EXPECT_TRUE(good.Expect(D::FT_LOBBY, D::LOBBY_PROFILEABOUT));
}

TEST_F(DevServerLobby, TextFromTheClientIsStoredAsPlainText) {
    const Creds creds = Register("eve01");
    DevClient c(Port());
    SignIn(c, creds);
    // Holds a quote and comment marks for SQL and a %s for a format string. It has to come back
    // unchanged both in the reply and from the database.
    const std::string nasty = "'); DROP TABLE accounts; -- \"x\" %s";
    const auto about = protocol::Encode(lobby::ProfileAboutRequest{.about = nasty});
    c.Send(about);
    auto reply = c.Expect(D::FT_LOBBY, D::LOBBY_PROFILEABOUT);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Read(*reply).ReadStr16(), nasty);
    EXPECT_EQ(Load(creds.id)->about, nasty);
    // The table is still there: a second account registers and signs in.
    const Creds other = Register("frank");
    DevClient d(Port());
    EXPECT_FALSE(SignIn(d, other).empty());
}

TEST_F(DevServerLobby, BuyingIsCheckedAgainstTheBalance) {
    const Creds creds = Register("gina1");
    DevClient c(Port());
    SignIn(c, creds);
    const auto& cat = S().GetCatalogue();
    // The items are chosen by price from the catalogue instead of by fixed id, so a changed
    // catalogue does not break the test as long as it has one shop mask dearer than the starting
    // gems and one within the starting coins.
    const devserver::CatalogueItem* dear = nullptr;
    const devserver::CatalogueItem* cheap = nullptr;
    for (const auto& it : cat.Items()) {
        if (it.type == 'M' && it.inShop && !it.isCoin && it.price > devserver::kStartGems && !dear)
            dear = &it;
        if (it.type == 'M' && it.inShop && it.isCoin && it.price <= devserver::kStartCoins &&
            !cheap)
            cheap = &it;
    }
    ASSERT_TRUE(dear && cheap);

    auto buy = [&](std::int16_t id) { c.Send(shop::BuyItemRequest{.value = id}); };
    buy(dear->id);
    // A refused purchase is answered with the unchanged balance, not with an error code.
    auto bal = c.Expect(D::FT_LOBBY, D::LOBBY_COINGEM);
    ASSERT_TRUE(bal);
    auto r = Read(*bal);
    EXPECT_EQ(r.ReadInt32(), devserver::kStartCoins);
    EXPECT_EQ(r.ReadInt32(), devserver::kStartGems);
    EXPECT_TRUE(c.skipped.empty()) << "no new owned list for a refused buy";

    buy(cheap->id);
    // The owned list arrives before the new balance. Waiting for the balance first would pass over
    // the list.
    auto owned = c.Expect(D::FT_SHOP, D::SHOP_OWNED);
    ASSERT_TRUE(owned);
    auto o = Read(*owned);
    const int n = o.ReadInt16();
    bool has = false;
    // Once the item is found, || stops calling ReadInt16, so the rest of the list stays unread.
    // That does no harm because nothing is read from this message afterwards.
    for (int i = 0; i < n; ++i) has = has || o.ReadInt16() == cheap->id;
    EXPECT_TRUE(has);
    bal = c.Expect(D::FT_LOBBY, D::LOBBY_COINGEM);
    ASSERT_TRUE(bal);
    EXPECT_EQ(Read(*bal).ReadInt32(), devserver::kStartCoins - cheap->price);

    // Buying it twice takes nothing more.
    buy(cheap->id);
    // Waits 300 ms for a message that must not come. The stored coins then confirm that the price
    // was taken once.
    EXPECT_FALSE(c.Expect(D::FT_SHOP, D::SHOP_OWNED, 300));
    EXPECT_EQ(Load(creds.id)->coins, devserver::kStartCoins - cheap->price);

    // Wearing: an owned mask answers with its id; one not owned changes nothing.
    auto equip = [&](std::int16_t id) { c.Send(lobby::ItemSelectRequest{.itemId = id}); };
    // Both requests go out before any reply is read. Had the unowned mask been accepted, its id
    // would come back first and the comparison below would fail.
    equip(dear->id);
    equip(cheap->id);
    auto sel = c.Expect(D::FT_LOBBY, D::LOBBY_ITEMSELECT);
    ASSERT_TRUE(sel);
    EXPECT_EQ(Read(*sel).ReadInt16(), cheap->id);
    // The account stores the item's gameId, while the message carries its catalogue id.
    EXPECT_EQ(Load(creds.id)->mask, cheap->gameId);
}

TEST_F(DevServerLobby, NameChangeCostsFifteenThousandCoins) {
    const Creds creds = Register("hank1");
    DevClient c(Port());
    SignIn(c, creds);
    auto change = [&](const std::string& nick) {
        c.Send(lobby::ChangeNameRequest{.nick = nick});
        auto reply = c.Expect(D::FT_LOBBY, D::LOBBY_CHANGENAME);
        EXPECT_TRUE(reply);
        return reply ? *reply : Bytes{};
    };
    EXPECT_EQ(change("Henry")[2], D::FAILED);  // 2,000 coins are not enough
    Change(creds.id, [](devserver::Account& a) { a.coins = 20000; });
    // The blank breaks the nick rule although there are coins enough now. This refusal must cost
    // nothing, or the balance after the next change would not be 5000.
    EXPECT_EQ(change("no way")[2], D::FAILED);  // the nick rule holds here too
    auto ok = Read(change("Henry"));
    // Result, new nick, its number among equal nicks, and the coins left: 20000 - 15000 = 5000.
    EXPECT_EQ(ok.ReadByte(), D::SUCCESS);
    EXPECT_EQ(ok.ReadStr8(), "Henry");
    EXPECT_EQ(ok.ReadInt32(), 1);
    EXPECT_EQ(ok.ReadInt32(), 5000);
    EXPECT_EQ(Load(creds.id)->nick, "Henry");
}

TEST_F(DevServerLobby, SocialSignInWithDevelopmentTokens) {
    // Each call uses a new connection that has not signed in. The fallback of three zero bytes
    // keeps index 2 valid when no reply came, and 0 matches none of the results expected below.
    auto social = [&](int provider, const std::string& token) {
        DevClient c(Port());
        c.Send(
            login::SocialRequest{.provider = static_cast<std::uint8_t>(provider), .token = token});
        auto reply = c.Expect(D::FT_LOGIN, D::LOGIN_SOCIAL);
        EXPECT_TRUE(reply);
        return reply ? *reply : Bytes{0, 0, 0};
    };
    // Result 3 refuses the token, and 2 means the token is fine but no account is linked to it.
    EXPECT_EQ(social(2, "ya29.real-looking-token")[2], 3);
    EXPECT_EQ(social(1, "dev:ivy")[2], 3);  // no development identities for that provider
    EXPECT_EQ(social(2, "dev:ivy")[2], 2);  // nobody yet: register, then link

    const Creds creds = Register("ivy01");
    DevClient c(Port());
    SignIn(c, creds);
    auto link = [&](int provider, const std::string& token) {
        c.Send(lobby::LinkRequest{.provider = static_cast<std::uint8_t>(provider), .token = token});
        auto reply = c.Expect(D::FT_LOBBY, D::LOBBY_LINK);
        EXPECT_TRUE(reply);
        return reply ? *reply : Bytes{0, 0, 0};
    };
    // Linking has its own codes: 4 for a token that is not accepted, 3 when the account already
    // has a link for this provider.
    EXPECT_EQ(link(2, "junk")[2], 4);
    auto linked = Read(link(2, "dev:ivy"));
    EXPECT_EQ(linked.ReadByte(), D::SUCCESS);
    EXPECT_EQ(linked.ReadByte(), 2);
    EXPECT_EQ(linked.ReadStr8(), "ivy");
    EXPECT_EQ(link(2, "dev:other")[2], 3);  // one Google account per account

    auto reply = Read(social(2, "dev:ivy"));
    EXPECT_EQ(reply.ReadByte(), D::SUCCESS);
    // Braces evaluate their elements from left to right, so the id is read before the secret. As
    // arguments of an ordinary function call the two reads could happen in either order.
    const Creds fresh{reply.ReadStr16(), reply.ReadStr16()};
    EXPECT_EQ(fresh.id, creds.id);
    DevClient d(Port());
    const auto msgs = SignIn(d, fresh);
    // The link comes back with the profile.
    bool sawLink = false;
    for (const auto& m : msgs) sawLink = sawLink || (m[0] == D::FT_LOBBY && m[1] == D::LOBBY_LINK);
    EXPECT_TRUE(sawLink);
    // The secret was replaced: the old one no longer signs in.
    DevClient e(Port());
    // Uses the credentials from registration. The social sign-in handed out a new secret for the
    // same id, so these must now fail.
    e.Send(SignInMessage(creds));
    auto old = e.Expect(D::FT_LOGIN, D::LOGIN_SIGNIN);
    ASSERT_TRUE(old);
    EXPECT_EQ((*old)[2], D::FAILED);
}

TEST_F(DevServerLobby, QuestCollectPaysOnlyFinishedQuests) {
    const Creds creds = Register("jack1");
    DevClient c(Port());
    SignIn(c, creds);
    S().WithStore([&](devserver::Store& s) {
        auto qs = s.Quests(creds.id);
        ASSERT_FALSE(qs.empty());
        // Finishes one quest directly in the store, without playing. The others stay unfinished
        // and must not be paid.
        qs[0].current = qs[0].target;
        s.SaveQuest(creds.id, qs[0]);
    });
    const lobby::QuestRequest collect{.operation = 0};
    c.Send(collect);
    auto col = c.Expect(D::FT_LOBBY, D::LOBBY_COLLECT);
    ASSERT_TRUE(col);
    auto r = Read(*col);
    // Coins, then experience. A new account is at level 1, which needs 500 experience, so this one
    // reward lifts it to level 2.
    EXPECT_EQ(r.ReadInt32(), 50);
    EXPECT_EQ(r.ReadInt32(), 500);
    EXPECT_EQ(Load(creds.id)->coins, devserver::kStartCoins + 50);
    EXPECT_EQ(Load(creds.id)->level, 2);
    // Collecting again pays nothing.
    c.Send(collect);
    col = c.Expect(D::FT_LOBBY, D::LOBBY_COLLECT);
    ASSERT_TRUE(col);
    EXPECT_EQ(Read(*col).ReadInt32(), 0);
}

// One request each from the lobby, shop and room categories. None is answered, not even with a
// refusal; only the log shows that they arrived.
TEST_F(DevServerLobby, RequestsBeforeSignInAreIgnored) {
    DevClient c(Port());
    c.Send(lobby::ProfileAboutRequest{.about = "who am i"});
    c.Send(shop::BuyItemRequest{.value = 1});
    c.Send(room::NormalRequest{});
    EXPECT_TRUE(NothingMoreThan(c));
    EXPECT_TRUE(LogHas("not signed in"));
}

}  // namespace
}  // namespace devtest
