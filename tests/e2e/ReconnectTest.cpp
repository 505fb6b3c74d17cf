// The lobby goes down under a signed-in player and comes back: reconnecting
// while it is down leads back to the same pop-up, and once it is up, to the
// main menu.
#include "E2E.h"

namespace e2e {
namespace {

class E2EReconnect : public E2ETest {
  protected:
    // The server again on a port the test chose, so that it can come back on
    // it: below the ports the system hands out, where the game ports after
    // it are still readable by the client. A port in use is passed over.
    devserver::Options OnAFixedPort() {
        server_.reset();
        for (int attempt = 0; attempt < 50; ++attempt) {
            devserver::Options o = Defaults();
            o.gameServers = 1;
            o.port = 20000 + static_cast<int>((::getpid() * 7919u + attempt * 131u) % 12000u);
            server_ = std::make_unique<devserver::Server>(o);
            if (server_->Start()) return o;
            server_.reset();
        }
        ADD_FAILURE() << "no lobby port to be had twice";
        return Defaults();
    }
};

TEST_F(E2EReconnect, ReconnectWithTheServerDownThenUpEndsOnTheMainMenu) {
    const devserver::Options options = OnAFixedPort();
    ASSERT_NE(server_, nullptr);
    auto c = NewClient(Account("nina"));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->mainPanel); }));

    server_.reset();
    ASSERT_TRUE(c->Until([&] { return c->Shown("popUpConnectionLostPanel"); }));
    // Down: the attempt is refused, and the pop-up is back with its answers.
    ASSERT_TRUE(c->Ok("tap popUpConnectionLostPanel/btnReConnect"));
    ASSERT_TRUE(c->Until([&] { return c->Shown("popUpConnectionLostPanel"); }));
    EXPECT_FALSE(c->Shown("popUpConPanel"));
    EXPECT_TRUE(c->Get("popUpConnectionLostPanel/btnReConnect").value("interactable", false));
    c->Wait(1);
    EXPECT_TRUE(c->Shown("popUpConnectionLostPanel"));

    server_ = std::make_unique<devserver::Server>(options);
    ASSERT_TRUE(server_->Start()) << server_->Error();
    ASSERT_TRUE(c->Ok("tap popUpConnectionLostPanel/btnReConnect"));
    ASSERT_TRUE(c->Until([&] {
        return c->OnScreen(c->gm->mainPanel) && !c->Shown("popUpConPanel") &&
               !c->Shown("popUpConnectionLostPanel");
    }));
    // Once before the server went down, once after it came back.
    EXPECT_EQ(LogLines(": signed in nina").size(), 2u);
}

}  // namespace
}  // namespace e2e
