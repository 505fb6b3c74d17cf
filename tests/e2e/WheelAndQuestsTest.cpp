// The rewards from the main menu against the development server: the wheel
// is spun after watched advertisements raised its multiplier, and a finished
// quest is collected into the balance. The test plays the advertising back
// end: when the client has shown an advertisement, it tells the server, signed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cmath>

#include "E2E.h"
#include "economy/AdCallback.h"
#include "rewards/PopUpQuest.h"
#include "rewards/WheelAds.h"

namespace e2e {
namespace {

// One verification GET on loopback; the status code, 0 for none.
int VerifyAd(int port, const engine::AdVerification& v, int n) {
    const std::string query =
        economy::SignAdQuery("user_id=" + v.userId + "&custom_data=" + v.customData +
                                 "&transaction_id=e2e" + std::to_string(n),
                             economy::kDevelopmentAdsKey);
    const std::string request = "GET /ads/verify?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buf[2048];
        pollfd pf{fd, POLLIN, 0};
        while (::poll(&pf, 1, 10000) > 0) {
            const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) break;
            reply.append(buf, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (reply.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::stoi(reply.substr(9, 3));
}

class E2EWheelAndQuests : public E2ETest {
  protected:
    void SetUp() override {
        E2ETest::SetUp();
        auto o = Defaults();
        o.newsPort = 0;  // the verification of advertisements listens there
        StartServer(std::move(o));
    }
    // Tells the server of every advertisement the client showed since the last call.
    void WatchShownAds(Client& c) {
        auto& ads = dynamic_cast<engine::FakeRewardedAds&>(c.engine->ads());
        for (; told_ < ads.shown.size(); ++told_)
            EXPECT_EQ(VerifyAd(S().NewsPort(), ads.shown[told_], static_cast<int>(told_)), 200);
    }
    std::size_t told_ = 0;
};

TEST_F(E2EWheelAndQuests, SpinAfterTwoAdvertisementsAndCollectAFinishedQuest) {
    std::string id;
    auto prefs = Account("wendy", &id);
    // One daily quest already done, the others open.
    S().WithStore([&](devserver::Store& s) {
        ASSERT_TRUE(s.SaveQuest(id, {0, 4, 2, 2, FTServerCore::Define::ROLE_PHILOSOPHER, false}));
        ASSERT_TRUE(s.SaveQuest(id, {1, 0, 0, 1, FTServerCore::Define::ROLE_GHOST, false}));
        ASSERT_TRUE(s.SaveQuest(id, {2, 2, 0, 1, FTServerCore::Define::ROLE_PHILOSOPHER, false}));
        ASSERT_TRUE(s.SaveQuest(id, {3, 4, 5, 20, FTServerCore::Define::ROLE_PHILOSOPHER, false}));
    });
    auto c = NewClient(prefs);
    ASSERT_TRUE(c->Until([&] { return c->gm->mainPanel->active() && !c->Shown("LoadingScreen"); }));

    // ---- the wheel: an advertisement first, since the multiplier is 0
    ASSERT_TRUE(c->Ok("tap mainPanel/btnWheel"));
    auto* wheel = c->gm->navigator.Find<WheelAds>();
    ASSERT_NE(wheel, nullptr);
    c->Wait(3.5);
    ASSERT_FALSE(wheel->wheelMid->interactable);
    for (int expected = 1; expected <= 2; ++expected) {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(c->Ok("tap wheelAds/bottomBar/btnDoubleReward"));
        WatchShownAds(*c);
        ASSERT_TRUE(c->Until([&] {
            return std::abs(wheel->wheelMultiplier->rotation - WheelAds::NeedleAngle(expected)) <
                   0.01f;
        }));
    }
    EXPECT_TRUE(wheel->wheelMid->interactable);
    EXPECT_EQ(Load(id)->wheelMultiplier, 2);
    const int coinsBefore = Load(id)->coins;

    ASSERT_TRUE(c->Ok("tap wheelAds/wheelAll/wheelMid"));
    ASSERT_TRUE(c->Until([&] { return wheel->btnGetReward->interactable; }));
    // The ring stopped on a segment, and the server paid that segment twice.
    int segment = -1;
    for (int k = 0; k < WheelAds::kSegments; ++k)
        if (std::abs(wheel->wheelCircle->rotation - WheelAds::SpinAngle(k)) < 0.01f) segment = k;
    ASSERT_GE(segment, 0) << wheel->wheelCircle->rotation;
    const int prize = WheelAds::kPrizes[static_cast<std::size_t>(segment)];
    EXPECT_EQ(Load(id)->coins, coinsBefore + 2 * prize);
    EXPECT_EQ(wheel->txtPrize->text, "You won " + std::to_string(prize) + " coins x2");
    EXPECT_EQ(Load(id)->wheelMultiplier, 0);
    // The spin started the menu's countdown.
    EXPECT_FALSE(c->Pref("NextWatchTime").empty());
    EXPECT_EQ(c->Get("mainPanel/btnReward")["interactable"], false);
    ASSERT_TRUE(c->Ok("tap wheelAds/bottomBar/btnGetReward"));
    ASSERT_TRUE(c->Until([&] { return !wheel->ActiveInTree(); }));
    c->Wait(2.5);
    EXPECT_EQ(c->Text("mainPanel/txtCoin"), std::to_string(coinsBefore + 2 * prize));

    // ---- the quests: collect the finished one, see the balance
    const int coinsThen = Load(id)->coins;
    ASSERT_TRUE(c->Ok("tap mainPanel/btnQuest"));
    auto* quests = c->gm->navigator.Find<PopUpQuest>();
    ASSERT_TRUE(c->Until([&] { return quests->ActiveInTree(); }));
    EXPECT_EQ(quests->questBars[0]->state, QuestBar2::State::Finished);
    EXPECT_EQ(quests->questBars[1]->state, QuestBar2::State::Open);
    ASSERT_TRUE(c->Ok("tap popUpQuest/box/btnCollect"));
    ASSERT_TRUE(
        c->Until([&] { return quests->questBars[0]->state == QuestBar2::State::Collected; }));
    EXPECT_TRUE(c->Shown("popUpQuest/box/questBar0/imgCoin/imgCoinC"));
    EXPECT_FALSE(quests->btnCollect->interactable);
    EXPECT_EQ(Load(id)->coins, coinsThen + 50);
    ASSERT_TRUE(
        c->Until([&] { return c->Text("mainPanel/txtCoin") == std::to_string(coinsThen + 50); }));
}

}  // namespace
}  // namespace e2e
