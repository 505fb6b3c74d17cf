/*
 * Runs the role wheel and its chalice selector against the simulated clock and checks where they
 * come to rest and what is sent. The model's selfRole steers the wheel: at 255 it keeps turning
 * with a value of -1, and once a role is set it picks that role's segment and makes a final turn.
 * A new opening is made by going to the match panel g, waiting 0.3 s and coming back, since a
 * chalice can be spent only once per opening.
 */
#include "MatchFixture.h"
#include "client/MatchHost.h"

using namespace qvtest;

using WheelTest = MatchFixture;

TEST_F(WheelTest, RoleStopsTheRingOnItsSegment) {
    struct Case {
        std::uint8_t role;
        // Rotations at which the ring may stop; the Philosopher has two segments and so two
        // answers. They are whole turns plus steps of 36: -1152 is three turns and 72 more, two
        // steps on, while -1440 is exactly four turns.
        std::vector<float> angles;
    };
    for (const Case& k :
         {Case{D::ROLE_HAND, {-1152}}, Case{D::ROLE_GHOST, {-1296}},
          Case{D::ROLE_POLITICIAN, {-1404}}, Case{D::ROLE_PHILOSOPHER, {-1440, -1224}}}) {
        g->model.selfRole = 255;
        c.gm->navigator.OpenPanel(g, false);
        c.Wait(0.3);
        // The test does not open the wheel itself: this round message, with role assigning as its
        // tour, brings it up.
        Feed({D::GAME_ROUND,
              D::TOUR_ROLE_ASSIGNING,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0});
        c.Wait(6);  // opening, then idle turns: no role yet
        EXPECT_EQ(wheel->value, -1);
        g->model.selfRole = k.role;
        // The turn that ends next finds the role, one more turn, then the final turn.
        double finalStart = -1;
        while (wheel->value == -1) c.Frame();
        // The value leaves -1 in the frame where the wheel notices the role. One more full second
        // of turning follows before the final turn, and the 1e-9 keeps rounding in the clock from
        // costing an extra frame.
        const double found = c.engine->clock().Time();
        while (c.engine->clock().Time() < found + 1.0 - 1e-9) c.Frame();
        finalStart = c.engine->clock().Time();
        float lastAngle = 1e9f;
        double settled = -1;
        for (int i = 0; i < 400; ++i) {
            c.Frame();
            const float a = wheel->wheelCircle->rotation;
            // Two frames with the same rotation mean the ring is at rest, and only the first such
            // moment is kept. The starting 1e9 equals no real rotation, so the first frame cannot
            // count as rest.
            if (a == lastAngle && settled < 0) settled = c.engine->clock().Time();
            lastAngle = a;
        }
        const float end = wheel->wheelCircle->rotation;
        // The comparison is exact, so the ring must end on the angle itself and may not stop a
        // fraction short.
        EXPECT_TRUE(std::find(k.angles.begin(), k.angles.end(), end) != k.angles.end())
            << "role " << int(k.role) << " stopped at " << end;
        if (k.role == D::ROLE_HAND) {
            EXPECT_NEAR(settled - finalStart, 2.4, 0.05);
        }
        EXPECT_TRUE(wheel->sentChalice);
        // Pictures count from 0 and roles from 1.
        const auto* e = c.gm->tables.EmoteAt(4, k.role - 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(wheel->roleInfoImg->sprite, e->EmoteImg);
        EXPECT_EQ(wheel->roleInfo->position, wheel->vRoleInfo);
        c.gm->navigator.OpenPanel(g, false);
        c.Wait(0.3);
    }
}

TEST_F(WheelTest, ChalicesOnlyWithABalanceAndOnlyBeforeTheRole) {
    SentNow();
    // No chalices: the selector stays off screen and a tap sends nothing.
    c.gm->navigator.OpenPanel(wheel, false);
    c.Wait(1.5);
    EXPECT_NE(wheel->chalicesAll->position, wheel->vChalices);
    // Nothing is checked here directly; the comparison of sent messages further down would show a
    // second entry if this tap had gone out.
    wheel->SelectChalice(4);

    int balance = 2;
    // The balance is captured by reference, so the variable must outlive the openings that call
    // this function.
    wheel->chaliceBalance = [&] { return balance; };
    c.gm->navigator.OpenPanel(g, false);
    c.Wait(0.3);
    c.gm->navigator.OpenPanel(wheel, false);
    c.Wait(1.5);
    EXPECT_EQ(wheel->chalicesAll->position, wheel->vChalices);
    EXPECT_EQ(wheel->chaliceCount->text, "2");
    static_cast<ui::Button*>(wheel->Find("chalicesAll/btnChalice5"))->Click();
    wheel->SelectChalice(6);  // only one per opening
    // The one message holds the game category 5, the chalice code 22 and the chosen chalice 5. The
    // taps on 4, without a balance, and on 6, after the first, are absent.
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{5, 22, 5}}));

    // Reopened, the role already known: the chalice can no longer be spent.
    c.gm->navigator.OpenPanel(g, false);
    c.Wait(0.3);
    g->model.selfRole = D::ROLE_HEALER;
    c.gm->navigator.OpenPanel(wheel, false);
    c.Wait(5);
    wheel->SelectChalice(3);
    EXPECT_TRUE(SentNow().empty());
}

TEST_F(WheelTest, SelectorLeavesOnceAChaliceIsSpentEvenWhileItSlidesIn) {
    wheel->chaliceBalance = [] { return 3; };
    // The hiding place lies on the opposite side of the centre, one and a half times as far out: a
    // shown y of -200 becomes 300.
    const ui::Vec2 away = {wheel->vChalices.x * -1.5f, wheel->vChalices.y * -1.5f};
    // A tap at 0.2 s lands in the middle of the slide-in. The slide-out must replace that
    // movement; if both ran on, the selector could end at its shown place.
    for (double tapAfter : {0.2, 1.5}) {  // during the one-second slide-in, and after it
        c.gm->navigator.OpenPanel(g, false);
        c.Wait(0.3);
        c.gm->navigator.OpenPanel(wheel, false);
        c.Wait(tapAfter);
        static_cast<ui::Button*>(wheel->Find("chalicesAll/btnChalice2"))->Click();
        c.Wait(1.5);
        EXPECT_EQ(wheel->chalicesAll->position, away) << "tapped after " << tapAfter << " s";
    }
}

TEST_F(WheelTest, TallScreensLiftTheSelector) {
    c.platform->safeArea = {0, 0, 900, 1950};  // 9:19.5
    // A second wheel is built after the safe area has changed, so its positions are worked out for
    // the tall screen. Here 19.5 / 9 is about 2.167, and less 0.778 the shown height must be about
    // 1.389 times the starting one.
    WheelPanel& w = c.gm->AddScreen<WheelPanel>(match::HostOn(*c.gm), *g);
    EXPECT_NEAR(w.vChalices.y / w.chalicesAll->position.y, 19.5 / 9 - 0.7777778, 1e-4);
}
