// The desktop's local notifications without a desktop: the schedule kept in
// a file beside the preferences, a reminder that fell due while the client
// was closed shown once at the next start, repeats across days on the
// virtual wall clock, and a schedule file that is not one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/DesktopNotifications.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kHour = 3600 * 1000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kStart = 1799020800000;  // a Monday, 00:00 UTC

struct Folder {
    fs::path dir = fs::temp_directory_path() /
                   ("qv-notify-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() { fs::create_directories(dir); }
    ~Folder() { fs::remove_all(dir); }
    std::string Schedule() const {
        return app::NotificationSchedule::PathBeside((dir / "prefs.json").string());
    }
};

engine::LocalNotification Reminder(std::string text, std::int64_t at, std::int64_t repeat = 0) {
    engine::LocalNotification n;
    n.title = "Quorvix";
    n.text = std::move(text);
    n.fireAtUtcMs = at;
    n.repeatMs = repeat;
    return n;
}

// One run of the client: an engine whose wall clock stands at `nowUtcMs`
// and the back end on the schedule file, recording what it shows.
struct ClientRun {
    std::vector<std::string> shown;
    engine::Engine engine;
    app::DesktopNotifications* back;

    ClientRun(const std::string& schedule, std::int64_t nowUtcMs)
        : engine(engine::EngineConfig{}, Backends(schedule, shown, back)) {
        engine.clock().SetWallStart(nowUtcMs);
        back->RegisterChannel({"c", "C", "", 3});
        back->Attach(engine);
    }
    ~ClientRun() { back->Detach(); }

    static engine::Backends Backends(const std::string& schedule, std::vector<std::string>& shown,
                                     app::DesktopNotifications*& back) {
        engine::Backends b;
        auto n = std::make_unique<app::DesktopNotifications>(
            schedule, [&shown](const engine::LocalNotification& x) { shown.push_back(x.text); });
        back = n.get();
        b.notifications = std::move(n);
        return b;
    }
    void Hours(double h) {
        for (int i = 0; i < static_cast<int>(h * 60); ++i) engine.RunFrame(60);
    }
};

}  // namespace

TEST(DesktopNotifications, WhatFellDueWhileClosedIsShownOnceAtTheNextStart) {
    Folder f;
    int daily = 0, once = 0;
    {
        ClientRun first(f.Schedule(), kStart);
        daily = first.back->Send(Reminder("every day", kStart + 20 * kHour, kDay), "c");
        once = first.back->Send(Reminder("once", kStart + 21 * kHour), "c");
        first.engine.RunFrame(0.1);
        EXPECT_TRUE(first.shown.empty());
    }
    ASSERT_TRUE(fs::exists(f.Schedule()));
    {
        // Three days later: three days' repeats went by, one showing each.
        ClientRun later(f.Schedule(), kStart + 3 * kDay + 9 * kHour);
        later.engine.RunFrame(0.1);
        EXPECT_EQ(later.shown, (std::vector<std::string>{"every day", "once"}));
        EXPECT_EQ(later.back->Status(daily), engine::NotificationStatus::Scheduled);
        EXPECT_EQ(later.back->Status(once), engine::NotificationStatus::Delivered);
        EXPECT_EQ(later.back->Schedule().Entries().at(daily).n.fireAtUtcMs,
                  kStart + 3 * kDay + 20 * kHour);
    }
    {
        // Started again the same morning: nothing is shown twice.
        ClientRun again(f.Schedule(), kStart + 3 * kDay + 10 * kHour);
        again.engine.RunFrame(0.1);
        EXPECT_TRUE(again.shown.empty());
        // While it runs, the evening's comes at its time, and the next day's.
        again.Hours(11);
        EXPECT_EQ(again.shown, std::vector<std::string>{"every day"});
        again.Hours(24);
        EXPECT_EQ(again.shown, (std::vector<std::string>{"every day", "every day"}));
    }
}

TEST(DesktopNotifications, IdsLastAcrossRunsAndUpdatesKeepThem) {
    Folder f;
    int a = 0;
    {
        ClientRun r(f.Schedule(), kStart);
        a = r.back->Send(Reminder("a", kStart + kDay), "c");
        const int b = r.back->Send(Reminder("b", kStart + kDay), "c");
        r.back->Cancel(b);
        EXPECT_EQ(r.back->Status(b), engine::NotificationStatus::Unknown);
    }
    ClientRun r(f.Schedule(), kStart);
    EXPECT_EQ(r.back->Status(a), engine::NotificationStatus::Scheduled);
    r.back->Update(a, Reminder("a2", kStart + 2 * kDay), "c");
    EXPECT_EQ(r.back->Schedule().Entries().at(a).n.text, "a2");
    const int c = r.back->Send(Reminder("c", kStart + kDay), "c");
    EXPECT_GT(c, a + 1) << "a cancelled id is not given again";
}

TEST(DesktopNotifications, AScheduleFileThatIsNotOneStartsEmptyAndIsWrittenAfresh) {
    const std::vector<std::string> bodies = {
        "not json at all",
        R"({"schedule":"{\"entries\":[{\"id\":\"x\"}]}"})",
        R"({"schedule":"{\"entries\":[{\"id\":1,\"channel\":\"c\",\"title\":\"t\",\"text\":\"x\",)"
        R"(\"smallIcon\":\"\",\"largeIcon\":\"\",\"fireAt\":0,\"repeat\":-5,\"delivered\":false}]}"})",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        Folder f;
        std::ofstream(f.Schedule()) << body;
        engine::LogCapture log;
        ClientRun r(f.Schedule(), kStart);
        r.engine.RunFrame(0.1);
        EXPECT_TRUE(r.back->Schedule().Entries().empty());
        EXPECT_TRUE(r.shown.empty());
        EXPECT_EQ(log.Lines().size(), 1u);
        // It is written afresh at the next change.
        r.back->Send(Reminder("x", kStart + kDay), "c");
        ClientRun next(f.Schedule(), kStart);
        EXPECT_EQ(next.back->Schedule().Entries().size(), 1u);
    }
}

TEST(DesktopNotifications, WithoutANotificationServiceOneLineIsLogged) {
    // No session bus to reach: the service is missing, as on a headless machine.
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    engine::LogCapture log;
    {
        app::LibnotifyPoster poster("Quorvix test");
        poster.Post(Reminder("one", 0));
        poster.Post(Reminder("two", 0));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!log.Contains("no desktop notification service") &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (saved != nullptr)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    int lines = 0;
    for (const std::string& l : log.Lines())
        lines += l.find("no desktop notification service") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
}
