// The profile screens against the development server: the about text typed
// on the profile screen is stored with its banned words masked, and another
// account's profile, asked for by its id, comes back into the profile pop-up
// with its tags shown literally.
#include "E2E.h"
#include "session/PlayerProfile.h"
#include "social/PopUpProfilePanel.h"
#include "social/ProfilePanel.h"

namespace e2e {
namespace {

class E2EProfile : public E2ETest {};

TEST_F(E2EProfile, TheAboutTextIsStoredMaskedAndAnotherAccountsProfileComesBack) {
    std::string anaId, bobId;
    auto anaPrefs = Account("ana", &anaId);
    auto bobPrefs = Account("bob", &bobId);
    S().WithStore([&](devserver::Store& s) {
        auto a = s.Load(anaId);
        ASSERT_TRUE(a);
        a->about = "<color=red>trust</color> me";
        a->showRank = true;
        ASSERT_TRUE(s.Save(*a));
    });

    auto bob = NewClient(bobPrefs);
    ASSERT_TRUE(
        bob->Until([&] { return bob->gm->mainPanel->active() && !bob->Shown("LoadingScreen"); }));
    ASSERT_TRUE(bob->Ok("tap mainPanel/btnProfile"));
    auto* profile = bob->gm->navigator.Find<ProfilePanel>();
    ASSERT_TRUE(bob->Until([&] { return bob->OnScreen(profile); }));
    ASSERT_TRUE(bob->Ok("tap profilePanel/btnProfilePage"));
    ASSERT_TRUE(bob->Ok("type profilePanel/profilePage/inputAbout oh damn it"));
    ASSERT_TRUE(bob->Ok("tap profilePanel/profilePage/btnUpdateAbout"));
    ASSERT_TRUE(Eventually([&] {
        auto b = Load(bobId);
        return b && b->about == "oh **** it";
    }));
    // The server's echo leaves the field as it was sent.
    bob->Wait(0.5);
    EXPECT_EQ(profile->inputAbout->text(), "oh **** it");

    PopUpProfilePanel& pop = *bob->gm->navigator.Find<PopUpProfilePanel>();
    const auto id = FTServerCore::Guid::Parse(anaId);
    ASSERT_TRUE(id);
    pop.AskProfile(Friend{*id, "ana", 1});
    ASSERT_TRUE(bob->Until([&] { return bob->Shown("popUpProfilePanel"); }));
    const int queue = Load(anaId)->nickQueue;
    EXPECT_EQ(pop.txtName->text, "<noparse>" + MakeNickLong("ana", queue) + "</noparse>");
    EXPECT_EQ(pop.txtAbout->text, "<noparse><color=red>trust</color> me</noparse>");
    EXPECT_TRUE(pop.imgRank->active()) << "ana shows her rank";
    EXPECT_TRUE(pop.txtLevel->text.empty());
    EXPECT_EQ(pop.playerID, -1);
    EXPECT_TRUE(ClientLogLines("FRIEND_PROFILE refused").empty());
}

}  // namespace
}  // namespace e2e
