// Two real clients and the development server: a friend request made at a
// custom room's table is accepted from the pop-up that comes up over the
// match, and back in the lobby each finds the other online in the friends
// list; an invitation sent from a custom room's invite list brings a friend
// from the main menu to that table.
#include "E2E.h"
#include "match/GamePanel.h"
#include "match/PlayerFrame.h"
#include "protocol/Friend.h"
#include "services/LanguageLabel.h"
#include "session/GameModePanel.h"
#include "social/FriendRow.h"
#include "social/PopUpFriendsPanel.h"

namespace e2e {
namespace {

const std::string kCustom = "gameModePanel/FilterPanel/FilterCustom";
const std::string kFirstRow = "popUpFriendsPanel/box/friendList/content/0";

class E2EFriends : public E2ETest {
  protected:
    void SetUp() override {
        E2ETest::SetUp();
        auto o = Defaults();
        o.botWaitSeconds = 3600;  // the room waits for its second player
        StartServer(o);
    }

    std::unique_ptr<Client> SignedIn(const std::string& nick, std::string* id = nullptr) {
        auto c = NewClient(Account(nick, id), voice_);
        EXPECT_TRUE(
            c->Until([&] { return c->OnScreen(c->gm->mainPanel) && !c->Shown("LoadingScreen"); }));
        return c;
    }
    static GamePanel& Game(Client& c) {
        return *static_cast<GamePanel*>(c.gm->navigator.Panel<GamePanel>());
    }
    static PopUpFriendsPanel& List(Client& c) { return *c.gm->navigator.Find<PopUpFriendsPanel>(); }
    bool Both(Client& a, Client& b, const std::function<bool()>& done) {
        for (int i = 0; i < kMaxFrames; ++i) {
            if (done()) return true;
            a.Frame();
            b.Frame();
            if (a.gm->link.PacketQueue.Empty() && b.gm->link.PacketQueue.Empty())
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    // From the main menu to the custom room screen.
    static void ToCustom(Client& c) {
        ASSERT_TRUE(c.Ok("tap mainPanel/btnJoin"));
        ASSERT_TRUE(c.Until([&] { return c.OnScreen(c.gm->gameModePanel); }));
        c.Wait(1);  // the mode buttons slide in
        ASSERT_TRUE(c.Ok("tap gameModePanel/btnLobby"));
        ASSERT_TRUE(c.Until([&] { return c.Shown(kCustom); }));
    }
    // Creates a custom room and gives its code once the host is seated.
    static std::string Create(Client& host) {
        ToCustom(host);
        EXPECT_TRUE(host.Ok("tap " + kCustom + "/btnCreateCustom"));
        EXPECT_TRUE(host.Ok("tap gameModePanel/FilterPanel/FilterCustomCreate/btnCreateGame"));
        EXPECT_TRUE(host.Until([&] { return host.Shown("gamePanel/btnCode"); }));
        EXPECT_TRUE(
            host.Until([&] { return Game(host).model.self != 255 && host.OnScreen(&Game(host)); }));
        return host.Text("gamePanel/btnCode/txtCode");
    }
    static void Leave(Client& c) {
        // The exit button is locked for the first seconds at a table.
        ASSERT_TRUE(c.Until([&] { return Game(c).exitButton->interactable; }));
        ASSERT_TRUE(c.Ok("tap gamePanel/btnE"));
        if (c.Shown("gamePanel/ExitPanel")) {
            ASSERT_TRUE(c.Ok("tap gamePanel/ExitPanel/btnExitConfirm"));
        }
        ASSERT_TRUE(
            c.Until([&] { return c.OnScreen(c.gm->mainPanel) && !c.Shown("LoadingScreen"); }));
    }
    // The friends list as the main menu's button brings it: nick and status line.
    static std::vector<std::pair<std::string, std::string>> Friends(Client& c) {
        const std::uint64_t before = c.gm->lobbyViews.friendsListsReceived;
        EXPECT_TRUE(c.Ok("tap mainPanel/btnFriends"));
        EXPECT_TRUE(c.Until([&] {
            return c.gm->lobbyViews.friendsListsReceived != before &&
                   c.Shown("popUpFriendsPanel") &&
                   List(c).rows.size() == c.gm->account.Friends.size();
        }));
        std::vector<std::pair<std::string, std::string>> out;
        for (FriendRow* r : List(c).rows)
            out.emplace_back(r->nick.substr(0, r->nick.find('#')), r->txtStatus->text);
        return out;
    }

    std::shared_ptr<voice::InProcessVoiceServer> voice_ =
        std::make_shared<voice::InProcessVoiceServer>(voice::kDevelopmentTokenKey);
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_F(E2EFriends, ARequestAcceptedAtTheTableShowsBothOnlineInTheirLists) {
    std::string hanaId, gusId;
    auto host = SignedIn("hana", &hanaId);
    const std::string code = Create(*host);
    ASSERT_EQ(code.size(), 6u);
    auto guest = SignedIn("gus1", &gusId);
    ToCustom(*guest);
    ASSERT_TRUE(guest->Ok("tap " + kCustom + "/btnJoinCustom"));
    ASSERT_TRUE(guest->Ok("type gameModePanel/FilterPanel/FilterCustomJoin/inputRoomCode " + code));
    ASSERT_TRUE(guest->Ok("tap gameModePanel/FilterPanel/FilterCustomJoin/btnJoinGame"));
    ASSERT_TRUE(Both(*host, *guest, [&] {
        return Game(*guest).model.self != 255 && guest->OnScreen(&Game(*guest));
    }));
    const int guestSeat = Game(*guest).model.self;

    // The host asks the guest's seat, as the seat profile's add button does.
    host->gm->link.SendGame(protocol::Encode(
        protocol::friends::AddRequest{.seat = static_cast<std::uint8_t>(guestSeat)}));
    ASSERT_TRUE(Both(*host, *guest, [&] { return guest->Shown("popUpFriendReqPanel"); }));
    EXPECT_EQ(guest->Text("popUpFriendReqPanel/box/txtName").find("hana"), 9u)
        << guest->Text("popUpFriendReqPanel/box/txtName");
    ASSERT_TRUE(Both(*host, *guest, [&] { return host->Shown("popUpNoticePanel"); }));
    EXPECT_EQ(host->Text("popUpNoticePanel/NoticeText"), "Your friend request has been sent.");
    ASSERT_TRUE(guest->Ok("tap popUpFriendReqPanel/box/btnAccept"));
    EXPECT_FALSE(guest->Shown("popUpFriendReqPanel"));
    ASSERT_TRUE(Eventually([&] {
        bool yes = false;
        S().WithStore([&](devserver::Store& s) { yes = s.AreFriends(hanaId, gusId); });
        return yes;
    })) << "accepted on the game connection";

    ASSERT_TRUE(host->Ok("tap popUpNoticePanel/btnClose"));
    Leave(*host);
    Leave(*guest);
    EXPECT_EQ(Friends(*host), (Rows{{"gus1", "Online"}}));
    EXPECT_EQ(Friends(*guest), (Rows{{"hana", "Online"}}));
}

TEST_F(E2EFriends, AnInvitationFromACustomRoomBringsTheFriendToThatTable) {
    std::string hanaId, gusId;
    auto host = SignedIn("hana", &hanaId);
    auto guest = SignedIn("gus1", &gusId);
    S().WithStore([&](devserver::Store& s) {
        ASSERT_TRUE(s.AddRequest(hanaId, gusId));
        ASSERT_TRUE(s.AcceptRequest(hanaId, gusId));
    });
    const std::string code = Create(*host);
    ASSERT_EQ(code.size(), 6u);

    // The room's invite button brings the list in invite mode.
    ASSERT_TRUE(host->Until([&] { return host->Shown("gamePanel/btnInvite"); }));
    ASSERT_TRUE(host->Ok("tap gamePanel/btnInvite"));
    ASSERT_TRUE(host->Until([&] { return host->Shown(kFirstRow + "/btnInvite"); }));
    EXPECT_EQ(host->Text(kFirstRow + "/txtStatus"), "Online");
    ASSERT_TRUE(host->Ok("tap " + kFirstRow + "/btnInvite"));
    EXPECT_EQ(host->Text(kFirstRow + "/txtStatus"), "Invitation sent");
    ASSERT_TRUE(host->Ok("tap popUpFriendsPanel/box/btnClose"));

    // On the guest's main menu the invitation comes up; accepting seats the
    // guest at the host's table.
    ASSERT_TRUE(Both(*host, *guest, [&] { return guest->Shown("popUpInviteGamePanel"); }));
    EXPECT_NE(guest->Text("popUpInviteGamePanel/box/txtInvite").find("invited you to a game"),
              std::string::npos);
    ASSERT_TRUE(guest->Ok("tap popUpInviteGamePanel/box/btnAcceptInvitation"));
    GamePanel& h = Game(*host);
    GamePanel& g = Game(*guest);
    ASSERT_TRUE(Both(*host, *guest, [&] {
        if (g.model.self == 255) return false;
        PlayerFrame* seat = h.Seat(g.model.self);
        return seat && seat->txtName->text.find("gus1") != std::string::npos && guest->OnScreen(&g);
    }));
    EXPECT_EQ(guest->Text("gamePanel/btnCode/txtCode"), code);
}

}  // namespace
}  // namespace e2e
