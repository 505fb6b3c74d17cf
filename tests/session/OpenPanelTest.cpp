#include <gtest/gtest.h>

#include "session/MainPanel.h"
#include "session/RegisterPanel.h"
#include "session/TestClient.h"

using namespace qvtest;

namespace {

struct Screens {
    TestClient c;
    ui::Panel* a;
    ui::Panel* b;
    Screens() {
        c.Frame();  // start-up opens the registration screen
        c.Wait(0.5);
        a = &c.gm->AddScreen<ui::Panel>("screenA", *c.engine);
        b = &c.gm->AddScreen<ui::Panel>("screenB", *c.engine);
    }
};

}  // namespace

TEST(OpenPanel, SlidesOldOutAndNewInThenDeactivatesOld) {
    for (bool back : {false, true}) {
        Screens s;
        auto* reg = static_cast<ui::Panel*>(s.c.gm->registerPanel);
        s.c.gm->navigator.OpenPanel(s.a, back);
        EXPECT_TRUE(s.a->active());
        EXPECT_EQ(s.a->position.x, back ? -1080.0f : 1080.0f);
        // While the old screen slides out it is still the current one.
        EXPECT_EQ(s.c.gm->navigator.curPanel, reg);
        s.c.Wait(0.1);
        EXPECT_TRUE(back ? reg->position.x > 0 : reg->position.x < 0);
        s.c.Wait(0.2);
        EXPECT_EQ(s.c.gm->navigator.curPanel, s.a);
        EXPECT_FALSE(reg->active());
        EXPECT_FLOAT_EQ(s.a->position.x, 0.0f);
        EXPECT_FLOAT_EQ(reg->position.x, back ? 1080.0f : -1080.0f);
    }
}

TEST(OpenPanel, SamePanelOnlyCompletesSlidesAndSetsMaskAndLight) {
    Screens s;
    auto* main = static_cast<ui::Panel*>(s.c.gm->mainPanel);
    s.c.gm->navigator.OpenPanel(main, false);
    EXPECT_TRUE(s.c.gm->maskInScene->active());
    EXPECT_TRUE(s.c.gm->directionalLight->active());
    s.c.Frame();
    // Again while sliding: the slide jumps to its end, nothing new starts.
    s.c.gm->navigator.OpenPanel(main, false);
    EXPECT_EQ(s.c.gm->navigator.curPanel, main);
    EXPECT_FLOAT_EQ(main->position.x, 0.0f);
    EXPECT_FALSE(s.c.gm->registerPanel->active());
    EXPECT_EQ(s.c.gm->navigator.PanelTween, nullptr);
    EXPECT_EQ(s.c.gm->navigator.PanelTweenIn, nullptr);

    s.c.gm->navigator.OpenPanel(s.a, false);
    EXPECT_FALSE(s.c.gm->maskInScene->active());
    EXPECT_FALSE(s.c.gm->directionalLight->active());
}

TEST(OpenPanel, TwoCallsWithinASlideEndOnTheSecondWithEveryEarlierScreenOff) {
    Screens s;
    auto* reg = static_cast<ui::Panel*>(s.c.gm->registerPanel);
    s.c.gm->navigator.OpenPanel(s.a, false);
    s.c.Wait(0.1);
    s.c.gm->navigator.OpenPanel(s.b, false);
    s.c.Wait(0.1);
    s.c.gm->navigator.OpenPanel(reg, true);
    s.c.Wait(0.3);
    EXPECT_EQ(s.c.gm->navigator.curPanel, reg);
    EXPECT_TRUE(reg->active());
    EXPECT_FLOAT_EQ(reg->position.x, 0.0f);
    EXPECT_FALSE(s.a->active());
    EXPECT_FALSE(s.b->active());
}

TEST(OpenPanel, NoneSlidesTheScreenOutAndLeavesNothing) {
    Screens s;
    s.c.gm->navigator.OpenPanel(nullptr, false);
    s.c.Wait(0.3);
    EXPECT_EQ(s.c.gm->navigator.curPanel, nullptr);
    EXPECT_FALSE(s.c.gm->registerPanel->active());
    // From no screen a new one becomes current at once.
    s.c.gm->navigator.OpenPanel(s.a, false);
    EXPECT_EQ(s.c.gm->navigator.curPanel, s.a);
}

TEST(OpenPanel, BackgroundFadesOutForTheMatchOnlyAndWheelSounds) {
    Screens s;
    auto& game = s.c.gm->AddScreen<ui::Panel>("gamePanel", *s.c.engine);
    auto& wheel = s.c.gm->AddScreen<ui::Panel>("wheelPanel", *s.c.engine);
    s.c.gm->navigator.PanelSlot<GamePanel>() = &game;
    s.c.gm->navigator.PanelSlot<WheelPanel>() = &wheel;
    s.c.audio->TakePlayed();

    s.c.gm->navigator.OpenPanel(&wheel, false);
    EXPECT_EQ(s.c.audio->TakePlayed(), std::vector<std::string>{"wheelOpen"});
    s.c.Wait(0.6);
    EXPECT_FLOAT_EQ(s.c.gm->ImgBackGround->color.a, 1.0f);

    s.c.gm->navigator.OpenPanel(&game, false);
    EXPECT_EQ(s.c.audio->TakePlayed(), std::vector<std::string>{"wheelClose"});
    s.c.Wait(0.25);
    const float mid = s.c.gm->ImgBackGround->color.a;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    s.c.Wait(0.3);
    EXPECT_FLOAT_EQ(s.c.gm->ImgBackGround->color.a, 0.0f);

    s.c.gm->navigator.OpenPanel(s.a, false);
    s.c.Wait(0.6);
    EXPECT_EQ(s.c.gm->ImgBackGround->color, (ui::Color{1, 1, 1, 1}));
}
