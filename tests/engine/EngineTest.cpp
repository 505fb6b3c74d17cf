/*
 * Drives a real engine by hand, one RunFrame call per frame with the elapsed seconds as argument,
 * so timing is exact and no test waits on a real clock. The frame tests pin the order of the
 * steps, the fixed-step accumulator, the back key, and what happens when hooks or nodes vanish
 * mid-frame. The setup test covers default backends and stored preferences. The panel tests cover
 * the show and hide calls and the cleanup of work tied to a panel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Panel.h"

namespace {

using engine::Engine;

// A node that notes its Update and FixedUpdate calls.
class Probe : public ui::Node {
  public:
    Probe(std::string name, std::vector<std::string>& log) : Node(std::move(name)), log_(log) {}
    void Update(double) override { log_.push_back("node-update"); }
    // Counted instead of logged, so the expected order holds a single fixed entry, the one from
    // the hook.
    void FixedUpdate() override { ++fixed; }
    int fixed = 0;

  private:
    std::vector<std::string>& log_;
};

// The first frame lasts 0.02 s, exactly one fixed step, so every kind of step appears once in the
// log. Code that relies on an earlier step having run in the same frame depends on this order.
TEST(EngineFrame, RunsItsStepsInTheDocumentedOrder) {
    Engine e;
    std::vector<std::string> log;
    auto& probe = e.canvas().Add<Probe>("probe", log);
    ui::Node& moved = e.canvas().Add<ui::Node>("moved");

    e.Post([&] { log.push_back("posted"); });
    e.AddUpdate(&log, [&](double) {
        log.push_back("update");
        // The frame counter already reads 1 during the first frame. Without this return each later
        // frame would schedule the same work again.
        if (e.FrameCount() != 1) return;
        // Scheduled from inside the frame: the routine waits for the next
        // frame; the end-of-frame wait and the tween belong to this one.
        e.routines().After(0, [&] { log.push_back("routine(next frame)"); });
        e.routines().EndOfFrame([&] { log.push_back("end-of-frame"); });
        e.tweens().MoveX(moved, 10, 1)->OnUpdate([&] { log.push_back("tween"); });
    });
    e.AddFixedUpdate(&log, [&] { log.push_back("fixed"); });
    e.routines().After(0, [&] { log.push_back("routine"); });

    e.RunFrame(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "update", "node-update", "fixed", "routine",
                                             "tween", "end-of-frame"}));
    log.clear();
    // Half a fixed step, so no fixed entry appears. The posted call, the first routine and the
    // end-of-frame wait ran once and are gone, while the one-second tween is still moving.
    e.RunFrame(0.01);
    EXPECT_EQ(log,
              (std::vector<std::string>{"update", "node-update", "routine(next frame)", "tween"}));
    EXPECT_EQ(probe.fixed, 1);
}

TEST(EngineFrame, FixedStepsComeFromAccumulatedFrameTime) {
    Engine e;
    int steps = 0;
    e.AddFixedUpdate(nullptr, [&] { ++steps; });
    for (int i = 0; i < 60; ++i) e.RunFrame(1.0 / 60);
    // One second of frames at 0.02 s a step gives 50 steps; the 0.1 s frame below adds five more.
    EXPECT_EQ(steps, 50);
    e.RunFrame(0.1);
    EXPECT_EQ(steps, 55);
    EXPECT_NEAR(e.clock().Time(), 1.1, 1e-9);

    // A frame an hour late catches up a third of a second of steps, not
    // 180,000; the clock still moves the whole hour and the next frame is
    // ordinary again.
    steps = 0;
    e.RunFrame(3600);
    EXPECT_EQ(steps, engine::kMaxFixedStepsPerFrame);
    EXPECT_NEAR(e.clock().Time(), 3601.1, 1e-6);
    // The backlog beyond the cap is discarded, not carried over. If it were kept, this short frame
    // would run the full cap again instead of one step.
    e.RunFrame(0.02);
    EXPECT_EQ(steps, engine::kMaxFixedStepsPerFrame + 1);
}

// PressBack only queues the press: the key reads as up until the next RunFrame begins. The
// end-of-frame wait fires once, which is why two frames leave three readings.
TEST(EngineFrame, BackKeyIsHeldForExactlyOneFrame) {
    Engine e;
    std::vector<bool> seen;
    e.AddUpdate(nullptr, [&](double) { seen.push_back(e.BackKeyDown()); });
    e.routines().EndOfFrame([&] { seen.push_back(e.BackKeyDown()); });
    e.PressBack();
    EXPECT_FALSE(e.BackKeyDown());
    e.RunFrame(0.02);
    e.RunFrame(0.02);
    // Down through the whole frame, end-of-frame waits included; up in the next.
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

// Taking the key consumes it, so a press reaches one reader only. Each press here is followed by
// two frames, about 0.033 s, which is long enough to contain at least one fixed step; 60 presses
// therefore give exactly 60 reads.
TEST(EngineFrame, AFixedStepReaderGetsEveryPressAndATakenPressIsSpent) {
    Engine e;
    int fixedSaw = 0;
    e.AddFixedUpdate(nullptr, [&] { fixedSaw += e.TakeBackKey() ? 1 : 0; });
    // At 60 frames a second one frame in six runs no fixed step; a press in
    // such a frame waits for the next one instead of going unseen.
    for (int i = 0; i < 60; ++i) {
        e.PressBack();
        e.RunFrame(1.0 / 60.0);
        e.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(fixedSaw, 60);

    // A press an update takes is gone for the fixed step and for later frames.
    int updateTook = 0;
    // Updates run before fixed steps in a frame, so this hook gets to each press first and the
    // fixed-step reader is left with none.
    e.AddUpdate(nullptr, [&](double) { updateTook += e.TakeBackKey() ? 1 : 0; });
    e.RunFrame(1.0 / 60.0);  // the new hook starts here
    fixedSaw = 0;
    for (int i = 0; i < 30; ++i) {
        e.PressBack();
        e.RunFrame(1.0 / 60.0);
        e.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(updateTook, 30);
    EXPECT_EQ(fixedSaw, 0);
}

// Post may be called off the main thread, but the calls themselves run inside RunFrame on the
// thread that calls it. That is why the vector needs no lock, and why it is still empty after the
// join.
TEST(EngineFrame, PostedFromAnotherThreadRunsOnTheNextFrameInOrder) {
    Engine e;
    std::vector<int> got;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i) e.Post([&got, i] { got.push_back(i); });
    });
    t.join();
    EXPECT_TRUE(got.empty());
    e.RunFrame(0.016);
    ASSERT_EQ(got.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(got[size_t(i)], i);
}

TEST(EngineFrame, HooksRemovedMidFrameStopAtOnceAndThrowersAreLogged) {
    Engine e;
    engine::LogCapture capture;
    int a = 0, b = 0;
    // Only the addresses of these two matter: they serve as owner keys for adding and removing
    // hooks.
    int ownerA = 0, ownerB = 0;
    // Hook A runs first and removes B before B's turn in the very same frame, so b stays 0. The
    // exception ends neither the frame nor the hook: A runs again in the second frame, giving 2.
    e.AddUpdate(&ownerA, [&](double) {
        ++a;
        e.RemoveHooks(&ownerB);
        throw std::runtime_error("hook failed");
    });
    e.AddUpdate(&ownerB, [&](double) { ++b; });
    e.RunFrame(0.016);
    e.RunFrame(0.016);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(capture.Contains("hook failed"));
}

TEST(EngineFrame, AnUpdateThatDestroysOtherNodesIsSafe) {
    Engine e;
    std::vector<std::string> log;
    struct Clearer : ui::Node {
        using Node::Node;
        // The children being destroyed include this very node, so nothing after this call may
        // touch its members. The engine's walk over the nodes must also survive losing the rest of
        // the list, and the second node gets no update.
        void Update(double) override { parent()->DestroyChildren(); }
    };
    auto& list = e.canvas().Add<ui::Node>("list");
    list.Add<Clearer>("first");
    list.Add<Probe>("second", log);
    e.RunFrame(0.016);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(list.children().empty());
}

// The inner scope matters: the first engine has to be destroyed before the next one opens the same
// file, because its destruction is what writes the changed preferences.
TEST(EngineSetup, DefaultsSeedCanvasAndStoredPreferences) {
    TempDir dir;
    const std::string path = dir / "prefs.json";
    {
        Engine e(engine::EngineConfig{path, QV_CONTENT_DIR, 7});
        EXPECT_EQ(e.canvas().name(), "canvas");
        ui::Rect r = e.canvas().WorldRect();
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.w, engine::kCanvasWidth);
        EXPECT_EQ(r.h, engine::kCanvasHeight);
        EXPECT_NE(dynamic_cast<engine::FakePlatform*>(&e.platform()), nullptr);
        EXPECT_NE(dynamic_cast<engine::RecordingAudio*>(&e.audio()), nullptr);
        EXPECT_NE(dynamic_cast<engine::FakeHttp*>(&e.http()), nullptr);
        EXPECT_NE(dynamic_cast<engine::FakeSocialSignIn*>(&e.signIn()), nullptr);
        EXPECT_NE(dynamic_cast<engine::FakeRewardedAds*>(&e.ads()), nullptr);
        EXPECT_NE(dynamic_cast<engine::FakeNotifications*>(&e.notifications()), nullptr);
        EXPECT_NE(dynamic_cast<engine::FakeStore*>(&e.store()), nullptr);
        EXPECT_EQ(e.seed(), 7u);
        // Two engines with seed 7 draw the same first number, which lets a run be repeated from
        // its seed.
        Engine same(engine::EngineConfig{"", QV_CONTENT_DIR, 7});
        EXPECT_EQ(e.random()(), same.random()());
        e.prefs().SetString("UserID", "abc");  // not saved by hand
    }
    // Changed preferences are written when the engine goes; the next one reads them.
    Engine again(engine::EngineConfig{path, QV_CONTENT_DIR, 1});
    EXPECT_EQ(again.prefs().GetString("UserID"), "abc");

    engine::Backends mine;
    auto platform = std::make_unique<engine::FakePlatform>();
    // The fake is scripted before it is moved into the backends, since the local pointer is empty
    // afterwards.
    platform->language = "Turkish";
    mine.platform = std::move(platform);
    Engine scripted({}, std::move(mine));
    EXPECT_EQ(scripted.platform().SystemLanguage(), "Turkish");
}

// ---- panels

class TestPanel : public ui::Panel {
  public:
    TestPanel(engine::Engine& e, std::vector<std::string>& log)
        : Panel("testPanel", e), log_(log) {}
    void OnShow() override { log_.push_back("show"); }
    void OnHide() override { log_.push_back("hide"); }

  private:
    std::vector<std::string>& log_;
};

// OnShow and OnHide follow changes of the active state. A panel is active when added but gets no
// OnShow for it, so setup placed there waits for a hide and a show.
TEST(EnginePanel, StretchesBlocksAndShowsOnActivation) {
    Engine e;
    std::vector<std::string> log;
    auto& p = e.canvas().Add<TestPanel>(e, log);
    EXPECT_TRUE(p.stretch);
    EXPECT_TRUE(p.raycastTarget);
    EXPECT_EQ(p.WorldRect().w, engine::kCanvasWidth);
    EXPECT_TRUE(log.empty());  // adding alone shows nothing
    p.SetActive(false);
    p.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"hide", "show"}));
}

// Work is tied to a panel in several ways: its own After, a routine or hook given the panel as
// owner, and a tween passed through Own. Removing the panel must end all of them, or their
// callbacks would reach a destroyed object.
TEST(EnginePanel, DestroyingAPanelEndsItsRoutinesTweensAndHooks) {
    Engine e;
    std::vector<std::string> log;
    auto& p = e.canvas().Add<TestPanel>(e, log);
    int ran = 0, completed = 0, hooked = 0;
    p.After(0.1, [&] { ++ran; });
    e.routines().Every(
        0,
        [&] {
            ++ran;
            // Returning true keeps the routine repeating, so it would still be running when the
            // panel goes.
            return true;
        },
        &p);
    p.Own(e.tweens().Value(0, 1, 1, [](double) {}))->OnComplete([&] { ++completed; });
    e.AddUpdate(&p, [&](double) { ++hooked; });
    e.RunFrame(0.016);
    EXPECT_EQ(hooked, 1);
    ran = 0;

    // The panel is gone after this line and p must not be used. The counts drop to zero at once,
    // without waiting for a frame.
    e.canvas().RemoveChild(&p);
    EXPECT_EQ(e.routines().Count(), 0u);
    EXPECT_EQ(e.tweens().Count(), 0u);
    // These 2.5 s outlast both the 0.1 s delay and the one-second tween, so any survivor would
    // have fired. A tween ended by the removal does not report completion.
    for (int i = 0; i < 5; ++i) e.RunFrame(0.5);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(hooked, 1);
}

// No frame runs here: passing true moves the target straight to its end value and calls OnComplete
// once, unlike removal of the panel, which drops tweens silently.
TEST(EnginePanel, KillTweensCanCompleteThem) {
    Engine e;
    std::vector<std::string> log;
    auto& p = e.canvas().Add<TestPanel>(e, log);
    int completed = 0;
    p.Own(e.tweens().MoveX(p, 1080, 0.25))->OnComplete([&] { ++completed; });
    p.KillTweens(true);
    EXPECT_EQ(p.position.x, 1080);
    EXPECT_EQ(completed, 1);
}

}  // namespace
