// The friends list, the friend request and invitation pop-ups and the social
// links on a headless client: what each friend message from a server shows,
// and the bytes each button sends, on the connection it belongs to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "match/GamePanel.h"
#include "net/Define.h"
#include "protocol/Friend.h"
#include "protocol/Lobby.h"
#include "services/LanguageLabel.h"
#include "session/Account.h"
#include "session/FakeServer.h"
#include "session/LobbyViews.h"
#include "session/MainPanel.h"
#include "session/TestClient.h"
#include "social/FriendRow.h"
#include "social/FriendText.h"
#include "social/PopUpFriendReqPanel.h"
#include "social/PopUpFriendsPanel.h"
#include "social/PopUpInviteGamePanel.h"
#include "social/PopUpSocial.h"

namespace {

namespace Define = FTServerCore::Define;
namespace friends = protocol::friends;
using Bytes = std::vector<std::uint8_t>;
using FTServerCore::Guid;

// The bytes run from 00 to ff without a repeat, so a group written in the wrong byte order shows
// in what a button sends.
const Guid kAna = *Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
const Guid kBo = *Guid::Parse("10000000-0000-0000-0000-000000000002");
// kAna as it travels: the first three groups little-endian, the rest in order.
const Bytes kAnaWire = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                        0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

Bytes Cat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A test client with shortcuts to the panels these tests look at. The shortcuts dereference what
// Find returns, so call them only once the navigator has that panel. The screen opened before a
// list arrives matters: from the menu its rows manage friends, on the match screen they invite.
struct Client : qvtest::TestClient {
    using qvtest::TestClient::TestClient;
    void Feed(const FTServerCore::FPacket& p) {
        Receive(p);
        Frames(2);  // the message, then the rows built on a later frame
    }
    PopUpFriendsPanel& List() const { return *gm->navigator.Find<PopUpFriendsPanel>(); }
    PopUpFriendReqPanel& Request() const { return *gm->navigator.Find<PopUpFriendReqPanel>(); }
    PopUpInviteGamePanel& Invite() const { return *gm->navigator.Find<PopUpInviteGamePanel>(); }
    PopUpSocial& Social() const { return *gm->navigator.Find<PopUpSocial>(); }
    void OnMenu() {
        gm->navigator.OpenPanel(gm->mainPanel, false);
        Wait(0.3);
    }
    void OnMatch() {
        gm->navigator.OpenPanel(gm->navigator.Panel<GamePanel>(), false);
        Wait(0.3);
    }
    // A search hides rows but leaves them in the list's vector, so only the active ones count as
    // shown, in list order.
    std::vector<std::string> ShownNicks() const {
        std::vector<std::string> nicks;
        for (FriendRow* r : List().rows)
            if (r->active()) nicks.push_back(r->nick);
        return nicks;
    }
};

FTServerCore::FPacket LobbyList(std::vector<friends::Entry> list) {
    return protocol::Encode(protocol::lobby::Friends{.friends = std::move(list)});
}

// One friend for each plain status, 1 online, 2 in a game and 0 offline; the second has tags in
// the nick that must not be taken as formatting, the last an empty id.
const std::vector<friends::Entry> kThree = {
    {kAna, "Ana", 1}, {kBo, "bo<b>x</b>", 2}, {Guid{}, "Cem", 0}};

// Each case gives a message and the look of the client after it. The checks are lambdas, so a
// failed ASSERT leaves only its lambda and the other cases still run.
TEST(FriendReplies, EachFriendMessageOpensWhatItShows) {
    struct Case {
        const char* name;
        FTServerCore::FPacket message;
        std::function<void(Client&)> check;
    };
    const std::vector<Case> cases = {
        {"LOBBY_FRIENDS fills the list in order", LobbyList(kThree),
         [](Client& c) {
             ASSERT_TRUE(c.List().ActiveInTree());
             ASSERT_EQ(c.List().rows.size(), 3u);
             // Three and not four: the list takes the place of the friend the client held before
             // it.
             EXPECT_EQ(c.gm->account.Friends.size(), 3u);
             EXPECT_EQ(c.List().rows[0]->nick, "Ana");
             EXPECT_EQ(c.List().rows[0]->txtStatus->text, "Online");
             EXPECT_EQ(c.List().rows[1]->txtStatus->text, "In a game");
             // A nick with tags reads as typed.
             EXPECT_EQ(c.List().rows[1]->txtNick->text, friendtext::ShownNick("bo<b>x</b>"));
             EXPECT_FALSE(c.List().txtEmpty->active());
             EXPECT_TRUE(c.List().btnSocial->active()) << "the community pages, from the menu";
         }},
        {"FRIEND_LIST, the room's list, does the same",
         protocol::Encode(friends::List{.friends = {{kAna, "Ana", 3}}}),
         [](Client& c) {
             // Status 3 is a request still to be answered, so the row shows its bar in place of
             // the status image and the remove button.
             ASSERT_EQ(c.List().rows.size(), 1u);
             FriendRow& r = *c.List().rows[0];
             EXPECT_TRUE(r.RequestBar->active()) << "a request is answered on its bar";
             EXPECT_FALSE(r.imgStatus->active());
             EXPECT_FALSE(r.btnRemove->active());
         }},
        {"an empty list clears the friends and shows the empty pop-up", LobbyList({}),
         [](Client& c) {
             EXPECT_TRUE(c.List().ActiveInTree());
             EXPECT_TRUE(c.List().rows.empty());
             EXPECT_TRUE(c.gm->account.Friends.empty());
             EXPECT_TRUE(c.List().txtEmpty->active());
             EXPECT_EQ(c.List().txtEmpty->key, "IDS_NOFRIENDS");
         }},
        {"FRIEND_INVITE brings the invitation",
         protocol::Encode(friends::Invite{.nick = "Ana#0007", .code = "QX12AB"}),
         [](Client& c) {
             ASSERT_TRUE(c.Invite().ActiveInTree());
             EXPECT_EQ(c.Invite().code, "QX12AB");
             EXPECT_EQ(c.Invite().txtInvite->text,
                       friendtext::ShownNick("Ana#0007") + " invited you to a game");
         }},
        {"FRIEND_ADD brings the friend request",
         protocol::Encode(friends::Add{.id = kAna, .nick = "Ana"}),
         [](Client& c) {
             ASSERT_TRUE(c.Request().ActiveInTree());
             EXPECT_EQ(c.Request().id, kAna);
             EXPECT_EQ(c.Request().nick, "Ana");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Client c;
        c.Frame();
        // An old friend is put in first, so a list that adds instead of replacing, or an empty one
        // that is ignored, would be noticed.
        c.gm->account.Friends = {{kBo, "old", 1}};
        c.OnMenu();
        c.Feed(k.message);
        k.check(c);
    }
}

TEST(FriendReplies, BadRecordsAreShownSafelyOrDropped) {
    Client c;
    c.Frame();
    c.OnMenu();
    {
        // A status nobody knows: listed, offline, one line for the message.
        engine::LogCapture log;
        // 9 and 200 are outside the known statuses and become 0. Both records stay in the list,
        // and the two together log one line, so a message full of bad records doesn't log one line
        // for each.
        c.Feed(LobbyList({{kAna, "Ana", 9}, {kBo, "Bo", 200}}));
        ASSERT_EQ(c.List().rows.size(), 2u);
        for (FriendRow* r : c.List().rows) {
            EXPECT_EQ(r->status, 0);
            EXPECT_EQ(r->txtStatus->text, "Offline");
            EXPECT_FALSE(r->RequestBar->active());
        }
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    {
        // A list cut short changes nothing and says which field failed.
        engine::LogCapture log;
        auto cut = LobbyList({{kAna, "Ana", 1}}).PayloadBytes();
        // The last byte of the message is the entry's status, so taking it off leaves id and nick
        // whole and makes the status the field that fails.
        cut.pop_back();
        c.Receive(cut);
        c.Frames(2);
        // The two friends are those of the block above, so the order of the blocks matters; a list
        // is taken over whole or not at all.
        EXPECT_EQ(c.gm->account.Friends.size(), 2u);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("status"), std::string::npos) << log.Lines()[0];
    }
    // An overlong nick keeps to its row.
    const std::string longNick(300, 'w');
    c.Feed(LobbyList({{kAna, longNick, 1}}));
    // 300 letters are cut to 24 and an ellipsis, the three bytes E2 80 A6 in UTF-8. The cut has to
    // come before the noparse tags are put round the nick, or the closing tag would be lost.
    EXPECT_EQ(c.List().rows[0]->txtNick->text,
              "<noparse>" + std::string(24, 'w') + "\xE2\x80\xA6</noparse>");
}

TEST(FriendsList, SearchIgnoresCaseAndARoomListInvites) {
    Client c;
    c.Frame();
    c.OnMenu();
    c.Feed(LobbyList({{kAna, "anaBel", 0}, {kBo, "Bora", 1}, {Guid{}, "Cem", 0}}));
    c.List().Search("BE");
    EXPECT_EQ(c.ShownNicks(), std::vector<std::string>{"anaBel"});
    c.List().Search("");
    EXPECT_EQ(c.ShownNicks().size(), 3u);
    c.List().Search("zz");
    EXPECT_TRUE(c.ShownNicks().empty());
    EXPECT_TRUE(c.List().txtEmpty->active());
    // Another key than for an empty list: here there are friends, but none fits the search.
    EXPECT_EQ(c.List().txtEmpty->key, "IDS_NOFRIENDFOUND");
    // Typing searches too, and the search stays when the list comes again.
    c.List().inputSearch->SetText("or");
    // The new list builds the rows again, and the search text has to be applied to them: "or" is
    // in Bora and not in anaBel.
    c.Feed(LobbyList({{kAna, "anaBel", 0}, {kBo, "Bora", 1}}));
    EXPECT_EQ(c.ShownNicks(), std::vector<std::string>{"Bora"});
    c.List().Search("");
    EXPECT_EQ(c.List().rows[0]->txtStatus->text, "Offline");
    EXPECT_TRUE(c.List().rows[0]->btnRemove->active());

    // In a room the same list invites.
    c.List().ClosePanel();
    // Closing drops the rows, so the room's list below can't be mixed with rows made for the menu.
    EXPECT_TRUE(c.List().rows.empty());
    c.OnMatch();
    c.Feed(protocol::Encode(friends::List{.friends = {{kAna, "anaBel", 0}}}));
    ASSERT_TRUE(c.List().ActiveInTree());
    FriendRow& r = *c.List().rows[0];
    // The same status 0 read Offline on the menu; in a room the row offers the invitation instead.
    EXPECT_EQ(r.txtStatus->text, "Invite");
    EXPECT_TRUE(r.invite);
    EXPECT_TRUE(r.btnInvite->active());
    EXPECT_FALSE(r.btnRemove->active());
    EXPECT_FALSE(c.List().btnSocial->active());
}

// What one button sends, byte for byte, and on which connection.
struct Request {
    const char* name;
    bool match;  // on the match screen with a game connection; else the menu's lobby
    FTServerCore::FPacket shown;
    std::function<void(Client&)> press;
    Bytes sent;
};

TEST(FriendRequests, EachButtonSendsItsRequestOnItsConnection) {
    // Denying a request and removing a friend send the same bytes, so remove serves both.
    const Bytes accept = Cat({7, 2}, kAnaWire), remove = Cat({7, 3}, kAnaWire);
    const auto menuList = LobbyList({{kAna, "Ana", 3}});
    const auto roomList = protocol::Encode(friends::List{.friends = {{kAna, "Ana", 1}}});
    const auto asked = protocol::Encode(friends::Add{.id = kAna, .nick = "Ana"});
    const auto invited = protocol::Encode(friends::Invite{.nick = "Ana", .code = "QX12"});
    // Looks the row up at the moment of the press, since it exists only after the message was fed;
    // at() throws if the list has none. The presses hold this lambda by reference, so it must
    // outlive the cases.
    auto row = [](Client& c) -> FriendRow& { return *c.List().rows.at(0); };
    const std::vector<Request> cases = {
        {"the list accepts on the lobby", false, menuList,
         [&](Client& c) { row(c).btnAccept->Click(); }, accept},
        {"the list denies on the lobby", false, menuList,
         [&](Client& c) { row(c).btnDeny->Click(); }, remove},
        {"the list removes a friend on the lobby", false, LobbyList({{kAna, "Ana", 1}}),
         [&](Client& c) { row(c).btnRemove->Click(); }, remove},
        {"the list asks for a profile on the lobby", false, LobbyList({{kAna, "Ana", 1}}),
         [&](Client& c) {
             row(c).btnOpenProfile->Click();
             ASSERT_TRUE(c.gm->lobbyViews.friendPopUps.selected);
             EXPECT_EQ(c.gm->lobbyViews.friendPopUps.selected->ID, kAna);
         },
         Cat({7, 6}, kAnaWire)},
        {"the request pop-up accepts on the game connection", true, asked,
         [](Client& c) {
             c.Request().btnAccept->Click();
             EXPECT_FALSE(c.Request().active());
         },
         accept},
        {"the request pop-up denies on the game connection", true, asked,
         [](Client& c) { c.Request().btnDeny->Click(); }, remove},
        {"a room's row invites on the game connection", true, roomList,
         [&](Client& c) {
             // The button that asks for a profile on the menu, {7, 6}, invites in a room, {7, 4}.
             row(c).btnOpenProfile->Click();
             EXPECT_EQ(row(c).txtStatus->text, "Invitation sent");
         },
         Cat({7, 4}, kAnaWire)},
        {"the room's invite button asks for the list",
         true,
         roomList,
         [](Client& c) {
             static_cast<GamePanel*>(c.gm->navigator.Panel<GamePanel>())->ShowInviteFriends();
         },
         {7, 1}},
        {"the invitation joins the room by its code on the lobby",
         false,
         invited,
         [](Client& c) {
             c.Invite().btnAcceptInvitation->Click();
             EXPECT_FALSE(c.Invite().active());
         },
         {4, 3, 2, 4, 0, 'Q', 'X', '1', '2'}},
        {"a community page claims its reward",
         false,
         LobbyList({}),
         [](Client& c) {
             c.List().btnSocial->Click();
             ASSERT_TRUE(c.Social().ActiveInTree());
             // Buttons count from 0 and pages from 1, so button 4 opens communityPages[5] and
             // claims page 5.
             c.Social().buttons[4]->Click();
             EXPECT_EQ(c.platform->openedUrls,
                       std::vector<std::string>{c.gm->LobbyParts().options.communityPages[5]});
         },
         {2, 16, 5}},
        {"an invitation declined sends nothing",
         false,
         invited,
         [](Client& c) { c.Invite().btnClose->Click(); },
         {}},
        {"an invitation without a room joins nothing",
         false,
         protocol::Encode(friends::Invite{.nick = "Ana", .code = ""}),
         [](Client& c) {
             // With an empty code there is no room to join: the pop-up closes as usual, but
             // nothing goes out.
             c.Invite().btnAcceptInvitation->Click();
             EXPECT_FALSE(c.Invite().active());
         },
         {}},
    };
    for (const Request& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case has its own server and client, so no case sees another's frames. The server is
        // declared first and so outlives the client that is connected to it.
        qvtest::FakeServer server;
        Client c(server.port());
        c.Frame();
        // Opens only the connection the case names, so the frames read below as connection 0 come
        // from it.
        auto& socket =
            k.match ? c.gm->link.NewGame("127.0.0.1", server.port()) : c.gm->link.Lobby();
        ASSERT_TRUE(socket.Connect());
        ASSERT_TRUE(server.WaitConnections(1));
        if (k.match)
            c.OnMatch();
        else
            c.OnMenu();
        c.Feed(k.shown);
        k.press(c);
        c.Frames(2);
        // A keep-alive after it marks the end: the first frame is the request,
        // or the marker when nothing was sent.
        socket.Send(qvtest::Msg({Define::FT_ALIVETIMER}));
        ASSERT_TRUE(server.WaitFrames(0, 1));
        // An empty sent expects the marker itself, which shows that nothing went out ahead of it;
        // without a marker, silence could only be guessed at by waiting.
        EXPECT_EQ(server.Frames(0).front(), k.sent.empty() ? Bytes{Define::FT_ALIVETIMER} : k.sent);
        if (k.match) {
            const auto& lobby = c.gm->link.ServerLobby;
            EXPECT_TRUE(!lobby || !lobby->IsConnected()) << "no lobby to send to";
        }
    }
}

TEST(SocialLinks, ClaimedPagesCarryTheirTickAndUnknownPagesChangeNothing) {
    Client c;
    c.Frame();
    // Both messages come before the pop-up is opened, so the client has to remember the claimed
    // page and the pop-up has to show it on opening.
    c.Receive(protocol::Encode(protocol::lobby::Social{.page = Define::SOCIAL_REDDIT}));
    // No mark may light for page 9; the loop below accepts only the Reddit one, mark 2.
    c.Receive(protocol::Encode(protocol::lobby::Social{.page = 9}));
    c.Frames(3);
    c.gm->navigator.ShowPopUp<PopUpSocial>();
    c.Frame();
    for (int i = 0; i < PopUpSocial::kServices; ++i)
        EXPECT_EQ(c.Social().marks[static_cast<std::size_t>(i)]->active(), i == 2) << i;
    // One that comes while it is open shows at once.
    c.Receive(protocol::Encode(protocol::lobby::Social{.page = Define::SOCIAL_YOUTUBE}));
    c.Frames(2);
    EXPECT_TRUE(c.Social().marks[6]->active());
    c.Social().UpdateSocial(0, true);
    c.Social().UpdateSocial(8, true);
    // A mark follows the flag both ways: false takes the tick away again.
    c.Social().UpdateSocial(Define::SOCIAL_REDDIT, false);
    EXPECT_FALSE(c.Social().marks[2]->active());
}

}  // namespace
