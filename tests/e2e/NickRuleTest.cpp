// The nick rule on a Turkish device: the client lowers every nick the one
// way (I and İ both give i, whatever the device's language), so what it sends
// is what the development server accepts, and what it refuses the server
// would refuse too.
#include "E2E.h"
#include "devserver/Nick.h"

namespace e2e {
namespace {

class E2ENickRule : public E2ETest {};

TEST_F(E2ENickRule, ATurkishDeviceAndTheServerAcceptAndRefuseTheSameNicks) {
    struct Case {
        const char* nick;
        const char* registered;  // the account's nick, or none: refused by both
    };
    const Case cases[] = {
        {"Irmak", "Irmak"},         // Turkish lowering would make it ırmak
        {"\xC4\xB0pek", "Ipek"},    // İpek: the dotted capital goes as I
        {"KATE42", "KATE42"},       //
        {"\xC4\xB1rmak", nullptr},  // ırmak: the dotless i is no a-z
        {"\xC3\x87"
         "a\xC4\x9Fla",
         nullptr},  // Çağla
        {"ab_cd", nullptr},
    };
    std::size_t registered = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nick);
        auto c = NewClient();
        c->platform->language = "Turkish";
        ASSERT_TRUE(c->Until([&] { return c->Shown("registerPanel"); }));
        const auto outcome = c->gm->registerPanel->Register(k.nick);
        if (k.registered == nullptr) {
            // Refused on the phone, so it never reaches the server.
            EXPECT_NE(outcome, RegisterPanel::Outcome::Sent);
            c->Wait(1);
            EXPECT_EQ(LogLines(": registered").size(), registered);
            continue;
        }
        ASSERT_EQ(outcome, RegisterPanel::Outcome::Sent);
        ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->mainPanel); }));
        auto a = Load(c->Pref("UserID"));
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->nick, k.registered);
        // The server's own check of what it received, the same answer.
        EXPECT_EQ(devserver::CleanNick(a->nick), std::optional<std::string>(k.registered));
        EXPECT_EQ(LogLines(": registered").size(), ++registered);
    }
}

}  // namespace
}  // namespace e2e
