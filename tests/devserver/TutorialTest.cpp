// The development server keeps that an account went through the tutorial:
// each finished part is recorded and answered, an unknown part is dropped.
#include "Fixture.h"

namespace devtest {
namespace {

using DevServerTutorial = DevServerFixture;

TEST_F(DevServerTutorial, AFinishedPartIsRecordedAndAnsweredAndAnUnknownOneDropped) {
    const Creds creds = Register("learner");
    DevClient c(Port());
    ASSERT_FALSE(SignIn(c, creds).empty());
    ASSERT_FALSE(Load(creds.id)->tutorialDone);

    for (std::uint8_t part : {0, 4}) {
        c.Send(lobby::TutorialRequest{.tutorial = part});
        EXPECT_TRUE(NothingMoreThan(c)) << int(part);
        EXPECT_FALSE(Load(creds.id)->tutorialDone) << int(part);
    }
    EXPECT_TRUE(LogHas("dropped malformed", "no such part"));

    // The same part twice is told twice: both are answered.
    for (std::uint8_t part : {2, 2, 3}) {
        c.Send(lobby::TutorialRequest{.tutorial = part});
        auto reply = c.Expect(D::FT_LOBBY, D::LOBBY_TUTORIAL);
        ASSERT_TRUE(reply);
        EXPECT_EQ(Read(*reply).ReadInt32(), part);
    }
    EXPECT_TRUE(Load(creds.id)->tutorialDone);
}

}  // namespace
}  // namespace devtest
