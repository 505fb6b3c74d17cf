/*
 * Drives the tween engine by hand with Step(seconds) and compares node properties at times where
 * the easing can be worked out. A tween made through the engine is registered at once and then
 * configured by chained calls before the first step. Sequences take tweens over from the engine,
 * place them on their own timeline and step them from there. Across both, completion callbacks
 * must run once however a tween ends normally, and not at all when it is killed or its node dies.
 * Linear easing is set in many tests so that the expected values are plain fractions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Tweens.h"
#include "engine/ui/Widgets.h"

namespace {

using engine::Ease;
using engine::LoopType;

TEST(TweensEase, StandardCurvesAtKnownPoints) {
    struct Case {
        Ease e;
        double t, want;
    };
    // OutQuad is 1 - (1 - t)^2, so 0.25 gives 1 - 0.5625 = 0.4375. InOutBounce mirrors OutBounce
    // in its first half: at 0.25 it is (1 - OutBounce(0.5)) / 2 = (1 - 0.765625) / 2 = 0.1171875.
    const Case cases[] = {
        {Ease::Linear, 0.25, 0.25},           {Ease::OutQuad, 0.5, 0.75},
        {Ease::OutQuad, 0.25, 0.4375},        {Ease::InOutQuad, 0.25, 0.125},
        {Ease::InOutQuad, 0.75, 0.875},       {Ease::InOutQuad, 0.5, 0.5},
        {Ease::OutBounce, 0.2, 0.3025},       {Ease::OutBounce, 0.5, 0.765625},
        {Ease::OutBounce, 0.9, 0.988125},     {Ease::InOutBounce, 0.25, 0.1171875},
        {Ease::InOutBounce, 0.75, 0.8828125},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(engine::Evaluate(c.e, c.t), c.want, 1e-9) << int(c.e) << " at " << c.t;
    }
    for (Ease e :
         {Ease::Linear, Ease::OutQuad, Ease::InOutQuad, Ease::OutBounce, Ease::InOutBounce}) {
        // The ends are compared exactly, so a finished tween lands on its target without rounding
        // error. Times outside 0 to 1 are clamped.
        EXPECT_EQ(engine::Evaluate(e, 0), 0);
        EXPECT_EQ(engine::Evaluate(e, 1), 1);
        EXPECT_EQ(engine::Evaluate(e, -1), 0);
        EXPECT_EQ(engine::Evaluate(e, 2), 1);
    }
}

struct TweensFixture : ::testing::Test {
    engine::Tweens tweens;
    // Declared after tweens and so destroyed before it: the engine may still hold tweens whose
    // nodes are gone.
    ui::Node root{"root"};
    ui::Node& n = root.Add<ui::Node>("n");
};

using TweensTest = TweensFixture;

TEST_F(TweensTest, OutQuadIsTheDefaultAndCompletionRunsOnce) {
    int done = 0;
    auto t = tweens.MoveX(n, 100, 1)->OnComplete([&] { ++done; });
    tweens.Step(0.5);
    // Half the time under OutQuad is three quarters of the way: 1 - 0.5^2 = 0.75.
    EXPECT_FLOAT_EQ(n.position.x, 75);
    EXPECT_TRUE(t->IsPlaying());
    // The total is 1.1 s, past the end. The overshoot is cut off at the target.
    tweens.Step(0.6);
    EXPECT_FLOAT_EQ(n.position.x, 100);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t->IsActive());
    t->Complete();
    tweens.Step(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweensTest, CompleteJumpsToTheEndOnceAndKillDoesNotComplete) {
    int done = 0;
    n.position = {10, 20};
    auto t = tweens.Move(n, {50, 60}, 2)->SetDelay(1)->OnComplete([&] { ++done; });
    // Called while the delay is still running. It skips both the delay and the movement.
    t->Complete();
    EXPECT_EQ(n.position, (ui::Vec2{50, 60}));
    EXPECT_EQ(done, 1);
    t->Complete();
    EXPECT_EQ(done, 1);

    int killedDone = 0;
    auto k = tweens.Alpha(n, 0, 1)->SetEase(Ease::Linear)->OnComplete([&] { ++killedDone; });
    tweens.Step(0.25);
    k->Kill();
    // Kill left the alpha at 1 - 0.25 = 0.75, and a killed tween can no longer be completed, so
    // neither the value nor the callback follows.
    k->Complete();
    tweens.Step(1);
    EXPECT_FLOAT_EQ(n.color.a, 0.75f);
    EXPECT_EQ(killedDone, 0);
}

TEST_F(TweensTest, StartValueIsReadWhenTheDelayEnds) {
    auto t = tweens.MoveY(n, 100, 1)->SetDelay(0.5)->SetEase(Ease::Linear);
    tweens.Step(0.25);
    EXPECT_FALSE(t->IsPlaying());
    n.position.y = 50;  // moved by something else while the tween waits
    tweens.Step(0.25);
    EXPECT_TRUE(t->IsPlaying());
    tweens.Step(0.5);
    // Half way from 50 to 100. A start value of 0 read at creation would have given 50 here.
    EXPECT_FLOAT_EQ(n.position.y, 75);
}

TEST_F(TweensTest, RestartAndYoyoLoops) {
    std::vector<double> seen;
    auto restart = tweens.Value(0, 10, 1, [&](double v) { seen.push_back(v); })
                       ->SetEase(Ease::Linear)
                       ->SetLoops(2, LoopType::Restart);
    tweens.Step(0.5);
    tweens.Step(0.75);  // into the second play
    tweens.Step(1);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[0], 5);
    EXPECT_DOUBLE_EQ(seen.back(), 10);
    // 1.25 s is a quarter into the second play, hence 2.5. Counting from the back leaves room for
    // extra values reported by the step that crosses from one play to the next.
    EXPECT_NEAR(seen[seen.size() - 2], 2.5, 1e-9);
    EXPECT_FALSE(restart->IsActive());

    // Yoyo: the second play runs back, so two plays end where they began.
    n.position.x = 0;
    int done = 0;
    tweens.MoveX(n, 100, 1)->SetEase(Ease::Linear)->SetLoops(2, LoopType::Yoyo)->OnComplete([&] {
        ++done;
    });
    tweens.Step(1.25);
    // A quarter into the way back from 100, so 75 and not 25.
    EXPECT_FLOAT_EQ(n.position.x, 75);
    tweens.Step(1);
    EXPECT_FLOAT_EQ(n.position.x, 0);
    EXPECT_EQ(done, 1);
}

TEST_F(TweensTest, EndlessLoopRunsUntilCompletedAtTheEndOfItsPlay) {
    int done = 0;
    auto t = tweens.MoveX(n, 100, 1)
                 ->SetEase(Ease::Linear)
                 ->SetLoops(-1, LoopType::Yoyo)
                 ->OnComplete([&] { ++done; });
    for (int i = 0; i < 7; ++i) tweens.Step(0.5);  // 3.5 s: in the fourth play, running back
    EXPECT_TRUE(t->IsActive());
    EXPECT_FLOAT_EQ(n.position.x, 50);
    t->Complete();
    // The play in progress runs towards 0, so completing lands there and not on 100. Without this
    // meaning an endless loop would have no end to jump to.
    EXPECT_FLOAT_EQ(n.position.x, 0);
    EXPECT_EQ(done, 1);
}

TEST_F(TweensTest, SnappingRoundsToWholeUnits) {
    double last = -1;
    tweens.Value(0, 10, 1, [&](double v) { last = v; })->SetEase(Ease::Linear)->SetSnapping(true);
    // 2.6 is rounded to the nearest whole, 3, not cut to 2. Below, 4.4 becomes 4.
    tweens.Step(0.26);
    EXPECT_EQ(last, 3);
    tweens.MoveX(n, 10, 1)->SetEase(Ease::Linear)->SetSnapping(true);
    tweens.Step(0.44);
    EXPECT_EQ(n.position.x, 4);
}

TEST_F(TweensTest, ShakeMovesAroundAndComesHome) {
    n.position = {300, 400};
    auto t = tweens.Shake(n, 0.5, 20);
    float farthest = 0;
    // 24 steps of 0.02 make 0.48 s, just short of the duration, so each sample is taken while the
    // shake is running.
    for (int i = 0; i < 24; ++i) {
        tweens.Step(0.02);
        float dx = n.position.x - 300, dy = n.position.y - 400;
        farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
        // The strength limits the distance from home, not each axis by itself. The extra 0.01
        // allows for float rounding.
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 20.01f);
    }
    // Without this a shake that never moved the node would pass every other check.
    EXPECT_GT(farthest, 5);
    tweens.Step(0.1);
    // Compared exactly: the node must be put back on its stored position, or repeated shakes would
    // make it drift.
    EXPECT_EQ(n.position, (ui::Vec2{300, 400}));
    EXPECT_FALSE(t->IsActive());

    // Completed early, it also puts the node back.
    auto early = tweens.Shake(n, 1, 50);
    tweens.Step(0.33);
    early->Complete();
    EXPECT_EQ(n.position, (ui::Vec2{300, 400}));
}

TEST_F(TweensTest, SequenceRunsAppendsInTurnJoinsAlongsideAndCallbacksOnTime) {
    ui::Node& other = root.Add<ui::Node>("other");
    std::vector<std::string> events;
    auto seq = tweens.NewSequence();
    // On the timeline MoveX runs from 0 to 1 with Alpha alongside from 0 to 0.5, the interval from
    // 1 to 1.5, the callback sits at 1.5, and MoveY runs from 1.5 to 2.5. Join starts with the
    // tween appended last and does not lengthen the sequence when it is shorter.
    seq->Append(tweens.MoveX(n, 100, 1)->SetEase(Ease::Linear))
        ->Join(tweens.Alpha(other, 0, 0.5)->SetEase(Ease::Linear))
        ->AppendInterval(0.5)
        ->AppendCallback([&] { events.push_back("cb"); })
        ->Append(tweens.MoveY(n, 10, 1)->SetEase(Ease::Linear)->OnComplete([&] {
            events.push_back("y");
        }));
    seq->OnComplete([&] { events.push_back("seq"); });
    EXPECT_DOUBLE_EQ(seq->Duration(), 2.5);
    EXPECT_EQ(tweens.Count(), 1u);  // what the sequence holds is not stepped on its own

    tweens.Step(0.25);
    EXPECT_FLOAT_EQ(n.position.x, 25);
    EXPECT_FLOAT_EQ(other.color.a, 0.5f);
    tweens.Step(1.0);  // 1.25: interval
    EXPECT_FLOAT_EQ(n.position.x, 100);
    // This single step went past the end of both tweens, and each must still receive its final
    // value.
    EXPECT_FLOAT_EQ(other.color.a, 0);
    EXPECT_TRUE(events.empty());
    tweens.Step(0.5);  // 1.75: callback fired at 1.5, MoveY a quarter in
    EXPECT_EQ(events, (std::vector<std::string>{"cb"}));
    EXPECT_FLOAT_EQ(n.position.y, 2.5f);
    tweens.Step(1);
    // The tween inside reports before the sequence that holds it, even when both end in the same
    // step.
    EXPECT_EQ(events, (std::vector<std::string>{"cb", "y", "seq"}));
    EXPECT_FLOAT_EQ(n.position.y, 10);
}

TEST_F(TweensTest, CompletingASequenceFinishesEverythingInItOnce) {
    std::vector<std::string> events;
    auto seq = tweens.NewSequence();
    seq->Append(tweens.MoveX(n, 100, 1)->OnComplete([&] { events.push_back("x"); }))
        ->AppendCallback([&] { events.push_back("cb"); })
        ->OnComplete([&] { events.push_back("seq"); });
    tweens.Step(0.1);
    // Completes from 0.1 s, so the remaining items are finished in timeline order, callbacks
    // included. The later calls must not run them again.
    seq->Complete();
    seq->Complete();
    tweens.Step(5);
    EXPECT_FLOAT_EQ(n.position.x, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"x", "cb", "seq"}));
}

TEST_F(TweensTest, RestartingSequencePutsItsTweensBack) {
    int callbacks = 0;
    auto seq = tweens.NewSequence();
    seq->Append(tweens.MoveX(n, 100, 1)->SetEase(Ease::Linear))->AppendCallback([&] {
        ++callbacks;
    });
    seq->SetLoops(3, LoopType::Restart);
    tweens.Step(1.25);
    // Each play lasts 1 s, so this is a quarter into the second. It works because the tween keeps
    // its first start value: read again at 100, it would have no way left to go.
    EXPECT_FLOAT_EQ(n.position.x, 25);
    tweens.Step(1.0);
    EXPECT_FLOAT_EQ(n.position.x, 25);
    tweens.Step(1.0);
    EXPECT_FLOAT_EQ(n.position.x, 100);
    // One call per play. The callback sits at the very end of the play, so it must fire before the
    // sequence restarts.
    EXPECT_EQ(callbacks, 3);
}

TEST_F(TweensTest, YoyoSequencePlaysItsTweensBackwards) {
    ui::Node& other = root.Add<ui::Node>("other");
    int done = 0;
    auto seq = tweens.NewSequence();
    seq->Append(tweens.MoveX(n, 100, 1)->SetEase(Ease::Linear))
        ->Append(tweens.MoveX(other, 10, 1)->SetEase(Ease::Linear));
    seq->SetLoops(2, LoopType::Yoyo)->OnComplete([&] { ++done; });
    tweens.Step(2.5);  // half way back through the second tween
    // 2.5 s is 0.5 s into the way back, or 1.5 s on the timeline. The first tween is still at its
    // end there, and the second is half way.
    EXPECT_FLOAT_EQ(n.position.x, 100);
    EXPECT_FLOAT_EQ(other.position.x, 5);
    tweens.Step(1);
    EXPECT_FLOAT_EQ(other.position.x, 0);
    // Now at 0.5 s on the timeline: the second tween is back at its start, and the first is half
    // way.
    EXPECT_FLOAT_EQ(n.position.x, 50);
    tweens.Step(1);
    EXPECT_FLOAT_EQ(n.position.x, 0);
    EXPECT_EQ(done, 1);
}

TEST_F(TweensTest, ATweenWhoseNodeDiedStopsSilently) {
    int done = 0, updates = 0;
    ui::Node& doomed = root.Add<ui::Node>("doomed");
    tweens.MoveX(doomed, 100, 1)->OnComplete([&] { ++done; })->OnUpdate([&] { ++updates; });
    tweens.Step(0.1);
    EXPECT_EQ(updates, 1);
    // Destroys the node, so from here the tween must check that its target is alive before writing
    // to it. It then leaves the engine without calling OnUpdate or OnComplete.
    root.RemoveChild(&doomed);
    tweens.Step(0.1);
    tweens.Step(2);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(tweens.Count(), 0u);

    // The same inside a sequence: the rest of the sequence goes on.
    ui::Node& gone = root.Add<ui::Node>("gone");
    bool after = false;
    auto seq = tweens.NewSequence();
    seq->Append(tweens.MoveX(gone, 5, 1))->AppendCallback([&] { after = true; });
    tweens.Step(0.5);
    root.RemoveChild(&gone);
    tweens.Step(1);
    // The dead tween keeps its place on the timeline. The steps add up to 1.5 s, past the callback
    // at 1 s.
    EXPECT_TRUE(after);
}

TEST_F(TweensTest, TweensMadeDuringAStepStartOnTheNextStep) {
    double value = -1;
    tweens.Delay(0.5)->OnComplete(
        [&] { tweens.Value(0, 100, 1, [&](double v) { value = v; })->SetEase(Ease::Linear); });
    tweens.Step(0.75);
    // The delay ended at 0.5, but the remaining 0.25 s of this step is not passed on to the new
    // tween. Its time starts with the next step, which gives 25 after 0.25 s.
    EXPECT_EQ(value, -1);
    tweens.Step(0.25);
    EXPECT_DOUBLE_EQ(value, 25);
}

TEST_F(TweensTest, KillByOwnerOrTarget) {
    int ownerTag = 0;
    int completed = 0;
    ui::Node& a = root.Add<ui::Node>("a");
    tweens.MoveX(a, 100, 1)->SetOwner(&ownerTag)->OnComplete([&] { ++completed; });
    auto free = tweens.MoveY(a, 100, 1);
    auto onN = tweens.Scale(n, {2, 2}, 1);
    // Completing first moves the node to its target and runs the callback. The tween without an
    // owner, though on the same node, is left alone.
    tweens.KillOwner(&ownerTag, /*complete=*/true);
    EXPECT_FLOAT_EQ(a.position.x, 100);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(free->IsActive());

    tweens.KillTarget(a);
    EXPECT_FALSE(free->IsActive());
    EXPECT_TRUE(onN->IsActive());
    // Only the scale tween on n is left.
    EXPECT_EQ(tweens.Count(), 1u);

    // A target held inside a sequence is found too.
    auto seq = tweens.NewSequence();
    auto inner = tweens.Rotate(a, 90, 1);
    seq->Append(inner);
    tweens.KillTarget(a);
    EXPECT_FALSE(inner->IsActive());
    // Killing the tween it holds does not end the sequence itself.
    EXPECT_TRUE(seq->IsActive());
}

}  // namespace
