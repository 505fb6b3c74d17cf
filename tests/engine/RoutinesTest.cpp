/*
 * Checks the scheduler that runs callbacks after a delay, at an interval or at the end of a frame,
 * driven by a clock that moves only when a test advances it. Frame() plays one engine frame, and
 * Note() makes callbacks that write to a log whose order is then compared. A routine scheduled
 * during a frame has to wait for a later one, and that rule shapes most expected logs. Cancelling
 * by handle, by owner or through an expired lifetime token all take a routine out before it runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Routines.h"

namespace {

using engine::Clock;
using engine::Routines;

struct RoutinesFixture : ::testing::Test {
    Clock clock;
    // Built from clock, so clock has to stay declared above it.
    Routines r{clock};
    std::vector<std::string> log;

    // One frame as the engine runs it, minus updates and tweens.
    void Frame(double dt) {
        // The clock moves first so that RunDue compares against the new time. BeginFrame then
        // draws the line between routines scheduled earlier, which may run, and those scheduled
        // from here on, which wait.
        clock.Advance(dt);
        r.BeginFrame();
        r.RunDue();
        r.RunEndOfFrame();
    }
    std::function<void()> Note(std::string s) {
        return [this, s] { log.push_back(s); };
    }
};

using RoutinesTest = RoutinesFixture;

TEST_F(RoutinesTest, AfterZeroNeverRunsInlineAndWaitsForALaterFrame) {
    r.After(0, Note("a"));
    EXPECT_TRUE(log.empty());
    // A frame of zero length is enough: what counts is that a new frame began, not that time
    // passed.
    Frame(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));

    // Scheduled while the scheduler runs: not in that same pass, even when due.
    r.After(0, [this] {
        log.push_back("outer");
        r.After(0, Note("inner"));
        // A negative delay acts like zero. With a due time five seconds in the past it would sort
        // ahead of "inner", but it runs after it, in scheduling order.
        r.After(-5, Note("negative"));
    });
    Frame(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "outer"}));
    Frame(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "outer", "inner", "negative"}));
}

TEST_F(RoutinesTest, ScheduledDuringAFrameRunsOnlyInTheNextOne) {
    // As from an Update hook: the frame has begun, RunDue has not run yet.
    clock.Advance(0.1);
    r.BeginFrame();
    r.After(0, Note("a"));
    r.RunDue();
    EXPECT_TRUE(log.empty());
    Frame(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(RoutinesTest, DueInOneFrameRunByDueTimeThenSchedulingOrder) {
    r.After(0.3, Note("d"));
    r.After(0.1, Note("a"));
    r.After(0.2, Note("c"));
    r.After(0.1, Note("b"));
    r.After(0.9, Note("late"));
    // One long frame covers four due times. They run sorted by time, not in the order they were
    // added, and "a" and "b", both due at 0.1, keep their scheduling order.
    Frame(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(r.Count(), 1u);
}

TEST_F(RoutinesTest, CancelStopsAPendingRoutineOnlyOnce) {
    auto h = r.After(1, Note("x"));
    EXPECT_TRUE(r.Pending(h));
    EXPECT_DOUBLE_EQ(r.Remaining(h), 1.0);
    Frame(0.25);
    EXPECT_DOUBLE_EQ(r.Remaining(h), 0.75);
    EXPECT_TRUE(r.Cancel(h));
    EXPECT_FALSE(r.Cancel(h));
    EXPECT_FALSE(r.Pending(h));
    // -1 marks a handle that is no longer pending, which keeps it distinct from a routine that is
    // due now with 0 remaining.
    EXPECT_EQ(r.Remaining(h), -1);
    Frame(2);
    EXPECT_TRUE(log.empty());

    auto ran = r.After(0, Note("ran"));
    Frame(0);
    EXPECT_FALSE(r.Cancel(ran));
    // 0 is not the handle of a routine, so a variable initialised to 0 can be cancelled
    // harmlessly.
    EXPECT_FALSE(r.Cancel(0));
}

TEST_F(RoutinesTest, ARoutineMayCancelAnotherDueInTheSameFrame) {
    Routines::Handle second = 0;
    // second is captured by reference because it gets its handle only after this routine has been
    // scheduled.
    r.After(0.1, [&] {
        log.push_back("first");
        EXPECT_TRUE(r.Cancel(second));
    });
    second = r.After(0.1, Note("second"));
    Frame(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST_F(RoutinesTest, OwnerCancellationAndExpiredTokensDropRoutines) {
    // Owners are compared by address alone, so any object can serve as a tag.
    int ownerA = 0, ownerB = 0;
    r.After(0.1, Note("a1"), &ownerA);
    r.After(0.2, Note("a2"), &ownerA);
    r.After(0.1, Note("b"), &ownerB);
    r.EndOfFrame(Note("a-end"), &ownerA);
    auto keep = std::make_shared<int>(0);
    auto gone = std::make_shared<int>(1);
    r.After(0.1, Note("alive"), nullptr, keep);
    auto dropped = r.After(0.1, Note("dropped"), nullptr, gone);
    // Drops the last strong reference. The scheduler must not keep one of its own, or the routine
    // would stay pending.
    gone.reset();
    EXPECT_FALSE(r.Pending(dropped));

    r.CancelOwner(&ownerA);
    r.CancelOwner(nullptr);  // no owner is not "every routine without one"
    // Left are "b" and "alive". The end-of-frame routine went with its owner, and the one with the
    // expired token is not counted.
    EXPECT_EQ(r.Count(), 2u);
    Frame(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "alive"}));
}

TEST_F(RoutinesTest, EveryPollsUntilItSaysStop) {
    int calls = 0;
    // Returning true asks for another call, so the third call returns false and ends the routine.
    r.Every(0.5, [&] { return ++calls < 3; });
    Frame(0.4);
    EXPECT_EQ(calls, 0);
    Frame(0.1);
    EXPECT_EQ(calls, 1);
    Frame(0.5);
    Frame(0.5);
    EXPECT_EQ(calls, 3);
    Frame(0.5);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(r.Count(), 0u);

    // Interval 0: once per frame, however long the frame.
    int perFrame = 0;
    auto h = r.Every(0, [&] { return ++perFrame < 100; });
    Frame(0);
    // Five seconds pass, yet there is one call. Missed intervals are not made up for.
    Frame(5);
    EXPECT_EQ(perFrame, 2);
    EXPECT_TRUE(r.Cancel(h));
}

TEST_F(RoutinesTest, EndOfFrameRunsAfterDueRoutinesAndNotTwiceInAPass) {
    r.EndOfFrame([this] {
        log.push_back("end");
        // Queued while the end-of-frame pass is running, so it has to wait for the next pass.
        // Otherwise a callback that queues itself again would never let the frame end.
        r.EndOfFrame(Note("end-next"));
    });
    r.After(0, Note("due"));
    Frame(0);
    EXPECT_EQ(log, (std::vector<std::string>{"due", "end"}));
    Frame(0);
    EXPECT_EQ(log, (std::vector<std::string>{"due", "end", "end-next"}));
}

TEST_F(RoutinesTest, AThrowingRoutineIsLoggedAndTheRestGoOn) {
    engine::LogCapture capture;
    r.After(0.1, [] { throw std::runtime_error("boom"); });
    r.After(0.1, Note("after"));
    // A poll that throws gives no answer to whether it should go on. It is dropped, which is why
    // the count below is 0.
    r.Every(0, []() -> bool { throw std::runtime_error("poll boom"); });
    Frame(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
    EXPECT_TRUE(capture.Contains("boom"));
    EXPECT_TRUE(capture.Contains("poll boom"));
    EXPECT_EQ(r.Count(), 0u);
    r.After(0, Note("still works"));
    Frame(0);
    EXPECT_EQ(log.back(), "still works");
}

TEST_F(RoutinesTest, WithoutBeginFrameEachRunDueIsAFrame) {
    r.After(0, Note("a"));
    // Callers that never call BeginFrame still get progress: a routine scheduled before this call
    // runs in it, without the clock moving.
    r.RunDue();
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
