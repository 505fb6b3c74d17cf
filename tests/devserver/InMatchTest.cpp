// Emotes, gifts, friend requests and a moderator's kick between two players
// seated in one room. The room waits for people for an hour, so nothing of a
// match gets in between; every "nothing happened" is proven by a later
// message that does arrive, never by waiting.
#include "Fixture.h"
#include "devserver/Nick.h"

namespace devtest {
namespace {

struct Player {
    Creds creds;
    DevClient lobby;
    DevClient game;
    std::string channel;  // names the room
    int seat = -1;
    int coins = 0;
    bool moderator = false;
};

class DevServerInMatch : public DevServerFixture {
  protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        auto o = Defaults();
        o.botWaitSeconds = 3600;
        o.moderators = {"alice"};
        Start(o);
        alice = SitDown("alice");
        bob = SitDown("bob1");
        ASSERT_TRUE(alice->game.Expect(D::FT_GAME, D::GAME_USERIN)) << "alice sees bob sit down";
    }

    static FPacket Normal() { return protocol::Encode(room::NormalRequest{}); }

    // Registers, signs in, asks for a normal room and sits down in it.
    std::unique_ptr<Player> SitDown(const std::string& nick) {
        auto pl = std::make_unique<Player>();
        pl->creds = Register(nick);
        pl->lobby.Connect(Port());
        SignIn(pl->lobby, pl->creds);
        pl->lobby.Send(Normal());
        auto reply = pl->lobby.Expect(D::FT_ROOM, D::ROOM_NORMAL);
        EXPECT_TRUE(reply);
        if (!reply) return pl;
        auto r = Read(*reply);
        r.ReadStr16();
        pl->game.Connect(r.ReadInt16());
        pl->game.Send(login::GameOpen{.id = pl->creds.id, .hash = pl->creds.hash});
        auto mi = pl->game.Expect(D::FT_GAME, D::GAME_MYINFO);
        EXPECT_TRUE(mi);
        if (!mi) return pl;
        auto m = Read(*mi);
        pl->channel = m.ReadStr16();
        m.ReadStr16();
        pl->seat = m.ReadByte();
        for (int i = 0; i < 6; ++i) m.ReadByte();   // looks, connected, dead
        for (int i = 0; i < 3; ++i) m.ReadInt32();  // level and experience
        m.ReadByte();
        m.ReadByte();
        m.ReadInt16();
        m.ReadInt32();  // nick queue
        m.ReadByte();   // gift
        pl->coins = m.ReadInt32();
        pl->moderator = m.ReadByte() == 1;
        return pl;
    }

    static FPacket Emote(int pack, int emote) {
        return protocol::Encode(game::EmoteRequest{.pack = static_cast<std::uint8_t>(pack),
                                                   .emote = static_cast<std::uint8_t>(emote)});
    }
    static FPacket Gift(int seat, int gift) {
        return protocol::Encode(game::GiftRequest{.target = static_cast<std::uint8_t>(seat),
                                                  .gift = static_cast<std::uint8_t>(gift)});
    }
    static FPacket Kick(const std::string& nick, int number) {
        return protocol::Encode(game::KickRequest{.nick = nick, .number = number});
    }
    static FPacket AddFriend(int seat) {
        // Written as the protocol would, seat check or not: the server checks again.
        return protocol::Encode(friends::AddRequest{.seat = static_cast<std::uint8_t>(seat)});
    }
    int NickQueue(const Player& p) { return Load(p.creds.id)->nickQueue; }

    std::unique_ptr<Player> alice, bob;
};

TEST_F(DevServerInMatch, AnEmoteOfAnOwnedPackReachesEverySeat) {
    const auto& packs = S().GetCatalogue().Content().emotePacks;
    ASSERT_GE(packs.size(), 2u);
    const int last = packs[0].emotes - 1;
    // Refused first: a pack not owned, then numbers outside the catalogue.
    bob->game.Send(Emote(1, 0));
    bob->game.Send(Emote(static_cast<int>(packs.size()), 0));
    bob->game.Send(Emote(0, packs[0].emotes));
    bob->game.Send(Emote(0, last));
    for (auto* p : {alice.get(), bob.get()}) {
        auto e = p->game.Expect(D::FT_GAME, D::GAME_EMOTE);
        ASSERT_TRUE(e);
        EXPECT_EQ(*e, (Bytes{D::FT_GAME, D::GAME_EMOTE, static_cast<std::uint8_t>(bob->seat), 0,
                             static_cast<std::uint8_t>(last)}));
    }
    EXPECT_TRUE(LogHas("GAME_EMOTE", "'pack'"));
    EXPECT_TRUE(LogHas("GAME_EMOTE", "'emote'"));
}

TEST_F(DevServerInMatch, AGiftIsPaidOnTheServerAndShownToEverySeat) {
    const auto& prices = S().GetCatalogue().Content().giftPrices;
    ASSERT_GE(prices.size(), 2u);
    const int cheap =
        static_cast<int>(std::min_element(prices.begin(), prices.end()) - prices.begin());
    const int price = prices[static_cast<std::size_t>(cheap)];
    Change(alice->creds.id, [&](devserver::Account& a) { a.coins = price; });

    alice->game.Send(Gift(9, cheap));                                    // nobody sits there
    alice->game.Send(Gift(10, cheap));                                   // no such seat
    alice->game.Send(Gift(bob->seat, static_cast<int>(prices.size())));  // no such gift
    alice->game.Send(Gift(bob->seat, cheap));
    alice->game.Send(Gift(bob->seat, cheap));  // the balance is spent now

    const Bytes shown{D::FT_GAME, D::GAME_GIFT, static_cast<std::uint8_t>(alice->seat),
                      static_cast<std::uint8_t>(bob->seat), static_cast<std::uint8_t>(cheap)};
    auto toBob = bob->game.Expect(D::FT_GAME, D::GAME_GIFT);
    ASSERT_TRUE(toBob);
    EXPECT_EQ(*toBob, shown);
    auto toAlice = alice->game.Expect(D::FT_GAME, D::GAME_GIFT);
    ASSERT_TRUE(toAlice);
    EXPECT_EQ(*toAlice, shown);
    // The new balance goes to the sender only.
    auto coin = alice->game.Next();
    ASSERT_TRUE(coin);
    ASSERT_EQ((*coin)[1], D::GAME_COIN);
    EXPECT_EQ(Read(*coin).ReadInt32(), 0);

    // The second gift was refused: bob's next gift is the one after it.
    Change(bob->creds.id, [&](devserver::Account& a) { a.coins = price; });
    bob->game.Send(Gift(alice->seat, cheap));
    auto back = alice->game.Expect(D::FT_GAME, D::GAME_GIFT);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[2], bob->seat);
    EXPECT_EQ(Load(alice->creds.id)->coins, 0);
    EXPECT_TRUE(LogHas("GAME_GIFT", "'target'"));
    EXPECT_TRUE(LogHas("GAME_GIFT", "'gift'"));
}

TEST_F(DevServerInMatch, AFriendRequestFromASeatReachesThePlayerOnce) {
    alice->game.Send(AddFriend(alice->seat));  // oneself
    alice->game.Send(AddFriend(9));            // an empty seat
    alice->game.Send(AddFriend(10));           // no such seat: dropped, no answer
    alice->game.Send(AddFriend(bob->seat));
    alice->game.Send(AddFriend(bob->seat));  // asked already
    const Bytes fail{D::FT_NOTICE, D::NOTICE_FRIENDADDFAIL};
    const Bytes ok{D::FT_NOTICE, D::NOTICE_FRIENDADDSUCCESS};
    std::vector<Bytes> notices;
    for (int i = 0; i < 4; ++i) {
        auto n = alice->game.Next();
        ASSERT_TRUE(n);
        notices.push_back(*n);
    }
    EXPECT_EQ(notices, (std::vector<Bytes>{fail, fail, ok, fail}));

    auto req = bob->game.Expect(D::FT_FRIEND, D::FRIEND_ADD);
    ASSERT_TRUE(req);
    auto r = Read(*req);
    EXPECT_EQ(r.ReadGuid().ToString(), alice->creds.id);
    EXPECT_EQ(r.ReadStr16(), devserver::NickLong("alice", NickQueue(*alice)));
    bool asked = false, friends = true;
    S().WithStore([&](devserver::Store& s) {
        asked = s.HasRequest(alice->creds.id, bob->creds.id);
        friends = s.AreFriends(alice->creds.id, bob->creds.id);
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(friends);
    EXPECT_TRUE(LogHas("FRIEND_ADD", "'seat'"));

    // Bob accepts from the lobby: both are friends now.
    bob->lobby.Send(friends::AcceptRequest{.id = *FTServerCore::Guid::Parse(alice->creds.id)});
    auto list = bob->lobby.Expect(D::FT_LOBBY, D::LOBBY_FRIENDS);
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[2], 1);
    S().WithStore(
        [&](devserver::Store& s) { friends = s.AreFriends(alice->creds.id, bob->creds.id); });
    EXPECT_TRUE(friends);
}

TEST_F(DevServerInMatch, OnlyAModeratorRemovesAPlayerWhoThenCannotComeBack) {
    EXPECT_TRUE(alice->moderator) << "named by the moderator option";
    EXPECT_FALSE(bob->moderator);

    // Bob is no moderator: his kick does nothing (his emote after it still
    // reaches alice, and alice is still seated).
    bob->game.Send(Kick("alice", NickQueue(*alice)));
    bob->game.Send(Emote(0, 0));
    ASSERT_TRUE(alice->game.Expect(D::FT_GAME, D::GAME_EMOTE));
    EXPECT_TRUE(LogHas("kick refused"));

    // The wrong number names nobody; the right one removes bob.
    alice->game.Send(Kick("bob1", NickQueue(*bob) + 1));
    alice->game.Send(Kick("bob1", NickQueue(*bob)));
    auto notice = bob->game.Expect(D::FT_NOTICE, D::NOTICE_CUSTOM);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(bob->game.ClosedByPeer());
    auto out = alice->game.Expect(D::FT_GAME, D::GAME_USEROUT);
    ASSERT_TRUE(out);
    EXPECT_EQ((*out)[2], bob->seat);

    // The same room is not offered to him again, not even by its game server.
    bob->lobby.Send(Normal());
    auto reply = bob->lobby.Expect(D::FT_ROOM, D::ROOM_NORMAL);
    ASSERT_TRUE(reply);
    auto r = Read(*reply);
    r.ReadStr16();
    DevClient game(r.ReadInt16());
    game.Send(login::GameOpen{.id = bob->creds.id, .hash = bob->creds.hash});
    auto login = game.Expect(D::FT_GAME, D::GAME_LOGIN);
    ASSERT_TRUE(login);
    EXPECT_EQ((*login)[2], D::SUCCESS);
    auto mi = game.Expect(D::FT_GAME, D::GAME_MYINFO);
    ASSERT_TRUE(mi);
    EXPECT_NE(Read(*mi).ReadStr16(), alice->channel) << "bob sits in another room";
}

// --moderator names every account of a nick, or one of them by its number
// as the client shows it.
TEST_F(DevServerInMatch, TheModeratorOptionNamesANickOrOneNumberedAccount) {
    auto o = Defaults();
    o.botWaitSeconds = 3600;
    o.moderators = {"carl#0002", "dave", "erin#x", "erin#"};
    Start(o);
    const std::pair<const char*, bool> cases[] = {
        {"carl", false}, {"carl", true}, {"dave", true}, {"dave", true}, {"erin", false}};
    std::vector<std::unique_ptr<Player>> seated;
    for (const auto& [nick, moderator] : cases) {
        seated.push_back(SitDown(nick));
        EXPECT_EQ(seated.back()->moderator, moderator) << NickQueue(*seated.back()) << " " << nick;
    }
}

}  // namespace
}  // namespace devtest
