// Friends on the development server between players connected at the same
// time: where each friend is (lobby, at a table, away), answering requests,
// removing, profiles, and invitations from a custom room to a friend's lobby.
// Every "nothing was sent" is proven by a later answer on the same
// connection, never by waiting.
#include <algorithm>

#include "Fixture.h"
#include "devserver/Nick.h"
#include "protocol/Reader.h"

namespace devtest {
namespace {

using FTServerCore::Guid;

class DevServerFriends : public DevServerFixture {
  protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        auto o = Defaults();
        o.botWaitSeconds = 3600;  // rooms wait for people: no match starts
        Start(o);
        ana = Register("ana1");
        bo = Register("bo12");
        cem = Register("cem1");
        // Ana and Bo are friends; Cem asks Ana to be one.
        S().WithStore([&](devserver::Store& s) {
            ASSERT_TRUE(s.AddRequest(bo.id, ana.id));
            ASSERT_TRUE(s.AcceptRequest(bo.id, ana.id));
            ASSERT_TRUE(s.AddRequest(cem.id, ana.id));
        });
    }
    static Guid IdOf(const Creds& c) { return *Guid::Parse(c.id); }

    // Each entry's status by its nick, from a list the connection asks for.
    static std::vector<std::pair<std::string, int>> ListOn(DevClient& c, bool game = false) {
        std::vector<friends::Entry> entries;
        if (game) {
            c.Send(friends::ListRequest{});
            auto m = c.Expect(D::FT_FRIEND, D::FRIEND_LIST);
            EXPECT_TRUE(m);
            if (!m) return {};
            FPacket p{Bytes(*m)};
            entries = protocol::Decode<friends::List>(p).friends;
        } else {
            c.Send(lobby::FriendsRequest{.request = 1});
            auto m = c.Expect(D::FT_LOBBY, D::LOBBY_FRIENDS);
            EXPECT_TRUE(m);
            if (!m) return {};
            FPacket p{Bytes(*m)};
            entries = protocol::Decode<lobby::Friends>(p).friends;
        }
        std::vector<std::pair<std::string, int>> out;
        for (const auto& e : entries) out.emplace_back(e.nick.substr(0, 4), e.status);
        return out;
    }

    // Asks for a room on a lobby connection of its own (closed after, as
    // the client leaves the lobby for a room) and sits down in it; the
    // room's code, empty for a normal room.
    std::string SitDown(DevClient& game, const Creds& who, const FPacket& request) {
        Bytes reply;
        {
            DevClient l(Port());
            SignIn(l, who);
            l.Send(request);
            auto m = l.Next();
            EXPECT_TRUE(m);
            if (!m) return "";
            reply = *m;
        }
        auto r = Read(reply);
        r.ReadStr16();
        const int port = r.ReadUInt16();
        const std::string code = reply[1] == D::ROOM_CUSTOM ? r.ReadStr16() : "";
        EXPECT_TRUE(game.Connect(port));
        game.Send(login::GameOpen{.id = who.id, .hash = who.hash});
        EXPECT_TRUE(game.Expect(D::FT_GAME, D::GAME_MYINFO));
        return code;
    }
    static FPacket Custom() {
        return protocol::Encode(room::CustomRequest{.action = D::ROOM_CREATE, .voice = false});
    }

    Creds ana, bo, cem;
};

using Statuses = std::vector<std::pair<std::string, int>>;

TEST_F(DevServerFriends, TheListTellsWhereEachFriendIsAndWhoAsks) {
    DevClient anaLobby(Port());
    SignIn(anaLobby, ana);
    // Bo is away; Cem's request waits for an answer.
    EXPECT_EQ(ListOn(anaLobby), (Statuses{{"bo12", 0}, {"cem1", 3}}));
    {
        DevClient boLobby(Port());
        SignIn(boLobby, bo);
        EXPECT_EQ(ListOn(anaLobby), (Statuses{{"bo12", 1}, {"cem1", 3}}));
        EXPECT_EQ(ListOn(boLobby), (Statuses{{"ana1", 1}})) << "a request shows to its target only";
    }
    // Sitting in a room that waits for its match, without a lobby connection.
    DevClient boGame;
    SitDown(boGame, bo, Custom());
    EXPECT_EQ(ListOn(anaLobby), (Statuses{{"bo12", 2}, {"cem1", 3}}));
    EXPECT_EQ(ListOn(boGame, true), (Statuses{{"ana1", 1}})) << "the room's list, for inviting";
    boGame.Close();
    // Gone from the table: away again, once the server has seen it go.
    Statuses after;
    for (int i = 0; i < 200 && after != Statuses{{"bo12", 0}, {"cem1", 3}}; ++i)
        after = ListOn(anaLobby);
    EXPECT_EQ(after, (Statuses{{"bo12", 0}, {"cem1", 3}}));
}

TEST_F(DevServerFriends, RequestsAreAnsweredAndFriendsRemovedOnEitherConnection) {
    DevClient anaLobby(Port());
    SignIn(anaLobby, ana);
    // Accepted from the lobby: the list comes back with Cem a friend.
    anaLobby.Send(friends::AcceptRequest{.id = IdOf(cem)});
    auto list = anaLobby.Expect(D::FT_LOBBY, D::LOBBY_FRIENDS);
    ASSERT_TRUE(list);
    EXPECT_EQ(ListOn(anaLobby), (Statuses{{"bo12", 0}, {"cem1", 0}}));
    // Accepting what nobody asked changes nothing.
    anaLobby.Send(friends::AcceptRequest{.id = IdOf(ana)});
    EXPECT_EQ(ListOn(anaLobby), (Statuses{{"bo12", 0}, {"cem1", 0}}));
    // Removed from the lobby: gone from both lists.
    anaLobby.Send(friends::RemoveRequest{.id = IdOf(bo)});
    ASSERT_TRUE(anaLobby.Expect(D::FT_LOBBY, D::LOBBY_FRIENDS));
    EXPECT_EQ(ListOn(anaLobby), (Statuses{{"cem1", 0}}));
    bool friends = true;
    S().WithStore([&](devserver::Store& s) { friends = s.AreFriends(bo.id, ana.id); });
    EXPECT_FALSE(friends);

    // At a table the answer goes on the game connection: stored, no list.
    S().WithStore([&](devserver::Store& s) { ASSERT_TRUE(s.AddRequest(bo.id, cem.id)); });
    DevClient cemGame;
    SitDown(cemGame, cem, Custom());
    cemGame.Send(friends::AcceptRequest{.id = IdOf(bo)});
    EXPECT_EQ(ListOn(cemGame, true), (Statuses{{"ana1", 1}, {"bo12", 0}}));
    cemGame.Send(friends::RemoveRequest{.id = IdOf(ana)});
    EXPECT_EQ(ListOn(cemGame, true), (Statuses{{"bo12", 0}}));
    for (const Bytes& m : cemGame.skipped)
        EXPECT_TRUE(m[0] != D::FT_FRIEND && m[0] != D::FT_LOBBY) << "no list came unasked";
}

TEST_F(DevServerFriends, AnInvitationFromACustomRoomReachesTheFriendsLobbyOnly) {
    DevClient anaLobby(Port()), cemLobby(Port());
    SignIn(anaLobby, ana);
    SignIn(cemLobby, cem);
    DevClient boGame;
    const std::string code = SitDown(boGame, bo, Custom());
    ASSERT_EQ(code.size(), 6u);

    boGame.Send(friends::InviteRequest{.id = IdOf(cem)});  // no friend of Bo's
    boGame.Send(friends::InviteRequest{.id = IdOf(ana)});
    auto invite = anaLobby.Expect(D::FT_FRIEND, D::FRIEND_INVITE);
    ASSERT_TRUE(invite);
    FPacket p{Bytes(*invite)};
    const auto m = protocol::Decode<friends::Invite>(p);
    EXPECT_EQ(m.code, code);
    EXPECT_EQ(m.nick, devserver::NickLong("bo12", Load(bo.id)->nickQueue));
    EXPECT_TRUE(NothingMoreThan(cemLobby));

    // The invitation's code seats Ana at Bo's table.
    DevClient anaGame;
    SitDown(anaGame, ana,
            protocol::Encode(room::CustomRequest{.action = D::ROOM_JOIN, .code = m.code}));
    EXPECT_TRUE(boGame.Expect(D::FT_GAME, D::GAME_USERIN)) << "Bo sees Ana sit down";

    // From a normal room nobody is invited.
    DevClient cemGame;
    S().WithStore([&](devserver::Store& s) { ASSERT_TRUE(s.AcceptRequest(cem.id, ana.id)); });
    SitDown(cemGame, cem, protocol::Encode(room::NormalRequest{}));
    DevClient anaAgain(Port());
    SignIn(anaAgain, ana);
    cemGame.Send(friends::InviteRequest{.id = IdOf(ana)});
    EXPECT_TRUE(NothingMoreThan(anaAgain));
}

TEST_F(DevServerFriends, AProfileCarriesLevelOrRankAsItsOwnerChose) {
    DevClient anaLobby(Port());
    SignIn(anaLobby, ana);
    Change(bo.id, [](devserver::Account& a) {
        a.showRank = false;
        a.level = 7;
        a.about = "hi <b>";
    });
    anaLobby.Send(friends::ProfileRequest{.id = IdOf(bo)});
    auto reply = anaLobby.Expect(D::FT_FRIEND, D::FRIEND_PROFILE);
    ASSERT_TRUE(reply);
    FPacket p{Bytes(*reply)};
    auto shown = protocol::Decode<friends::Profile>(p);
    EXPECT_EQ(shown.nick, "bo12");
    EXPECT_EQ(shown.level, 7);
    EXPECT_EQ(shown.about, "hi <b>");

    Change(bo.id, [](devserver::Account& a) { a.showRank = true; });
    anaLobby.Send(friends::ProfileRequest{.id = IdOf(bo)});
    reply = anaLobby.Expect(D::FT_FRIEND, D::FRIEND_PROFILE);
    ASSERT_TRUE(reply);
    FPacket q{Bytes(*reply)};
    shown = protocol::Decode<friends::Profile>(q);
    EXPECT_EQ(shown.showRank, 1);
    EXPECT_EQ(shown.level, 0) << "no level fields after a rank";
    // Nobody by that id: no answer.
    anaLobby.Send(friends::ProfileRequest{.id = Guid{}});
    EXPECT_TRUE(NothingMoreThan(anaLobby));
}

TEST_F(DevServerFriends, EachCommunityPagePaysOnceAndStaysClaimed) {
    const int before = Load(ana.id)->coins;
    {
        DevClient c(Port());
        SignIn(c, ana);
        c.Send(lobby::SocialRequest{.page = 0});  // no such page: dropped
        c.Send(lobby::SocialRequest{.page = 8});
        c.Send(lobby::SocialRequest{.page = D::SOCIAL_REDDIT});
        c.Send(lobby::SocialRequest{.page = D::SOCIAL_REDDIT});  // paid already
        for (int i = 0; i < 2; ++i) {
            auto claimed = c.Expect(D::FT_LOBBY, D::LOBBY_SOCIAL);
            ASSERT_TRUE(claimed);
            EXPECT_EQ(*claimed, (Bytes{D::FT_LOBBY, D::LOBBY_SOCIAL, D::SOCIAL_REDDIT}));
        }
        int coinUpdates = 0;
        for (const Bytes& m : c.skipped)
            coinUpdates += m[0] == D::FT_LOBBY && m[1] == D::LOBBY_COIN;
        EXPECT_EQ(coinUpdates, 1) << "the balance changes once";
        EXPECT_TRUE(NothingMoreThan(c));
    }
    EXPECT_EQ(Load(ana.id)->coins, before + 100);
    EXPECT_TRUE(LogHas("LOBBY_SOCIAL", "'page'"));
    // The next sign-in tells which pages are paid for.
    DevClient again(Port());
    const auto signIn = SignIn(again, ana);
    EXPECT_NE(std::find(signIn.begin(), signIn.end(),
                        Bytes{D::FT_LOBBY, D::LOBBY_SOCIAL, D::SOCIAL_REDDIT}),
              signIn.end());
}

}  // namespace
}  // namespace devtest
