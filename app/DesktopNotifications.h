#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Prefs.h"
#include "engine/Services.h"

namespace engine {
class Engine;
}

namespace app {

// The reminders a desktop keeps for the game: what is scheduled, by id, in a
// file beside the preferences, written whole and atomically after every
// change. A desktop has no service that fires a notification while the game
// is closed, so the schedule is looked at while the client runs, and a
// reminder that fell due while it was closed is shown once at the next start
// (however many of its repeats went by), then waits for its next time.
class NotificationSchedule {
  public:
    struct Entry {
        std::string channel;
        engine::LocalNotification n;
        bool delivered = false;  // a one-off that has been shown
    };
    // More is never asked for (the game keeps five); a file with more is not ours.
    static constexpr std::size_t kMaxEntries = 64;

    // `path` empty: kept in memory only.
    explicit NotificationSchedule(std::string path);

    // Reads the file: missing is empty; unreadable is set aside, logged and empty.
    void Load();

    int Add(const engine::LocalNotification& n, const std::string& channel);
    // False when `id` is not scheduled.
    bool Replace(int id, const engine::LocalNotification& n, const std::string& channel);
    engine::NotificationStatus Status(int id) const;
    void Cancel(int id);
    // What is due at `nowUtcMs`, each once, in order of fire time; repeating
    // ones move on to their first time after now, one-offs become delivered.
    std::vector<engine::LocalNotification> TakeDue(std::int64_t nowUtcMs);
    // The earliest fire time still to come, or none.
    std::int64_t NextFireUtcMs() const;

    const std::map<int, Entry>& Entries() const { return entries_; }

    // The schedule file beside a preferences file ("prefs.json" gives
    // "prefs.reminders.json"); empty for empty.
    static std::string PathBeside(const std::string& prefsPath);

  private:
    void Save();

    engine::Prefs file_;
    std::map<int, Entry> entries_;
    int nextId_ = 1;
};

// Shows a notification on the desktop through the freedesktop notification
// service (libnotify), on a thread of its own, since the service is a D-Bus
// call away and must never hold a frame. Without a service (a headless
// machine, no session bus) it says so in one log line and shows nothing.
class LibnotifyPoster {
  public:
    explicit LibnotifyPoster(std::string appName);
    ~LibnotifyPoster();
    LibnotifyPoster(const LibnotifyPoster&) = delete;
    LibnotifyPoster& operator=(const LibnotifyPoster&) = delete;

    void Post(const engine::LocalNotification& n);

  private:
    // Shared with the thread, which a quit does not wait for: a call the
    // service is slow to answer must not hold the program's exit.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<engine::LocalNotification> queue;
        bool stop = false;
    };
    static void Worker(std::shared_ptr<Shared> shared, std::string appName);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The desktop's local notifications: the schedule above, looked at once a
// second of the engine's clock, and what falls due handed to `post` (the
// window's libnotify, the headless client's log).
class DesktopNotifications : public engine::Notifications {
  public:
    using Post = std::function<void(const engine::LocalNotification&)>;
    DesktopNotifications(std::string schedulePath, Post post);
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // The engine is made after its back ends: Attach starts the looking
    // (the first look comes in the next frame), Detach (before the engine
    // goes) ends it.
    void Attach(engine::Engine& engine);
    void Detach();

    void RegisterChannel(const engine::NotificationChannel& channel) override;
    int Send(const engine::LocalNotification& n, const std::string& channel) override;
    void Update(int id, const engine::LocalNotification& n, const std::string& channel) override;
    engine::NotificationStatus Status(int id) const override;
    void Cancel(int id) override;

    // Shows what is due now (the engine's wall clock).
    void CheckDue(std::int64_t nowUtcMs);
    const NotificationSchedule& Schedule() const { return schedule_; }

  private:
    NotificationSchedule schedule_;
    Post post_;
    std::map<std::string, engine::NotificationChannel> channels_;
    engine::Engine* engine_ = nullptr;
};

}  // namespace app
