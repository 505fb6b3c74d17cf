/*
 * Keeps reminders in a saved schedule and shows them as desktop notifications when they fall due.
 * DesktopNotifications is the back end the game talks to: Send, Update and Cancel change the
 * schedule, and an engine update hook looks for due entries and hands them to post_.
 * NotificationSchedule holds the entries by id and saves after each change. LibnotifyPoster shows
 * notifications from its own thread, with a queue shared under a mutex, so that a slow desktop
 * service does not hold up its caller.
 */
#include "app/DesktopNotifications.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace app {

namespace {

constexpr const char* kKey = "schedule";
constexpr std::int64_t kCheckMs = 1000;

nlohmann::json ToJson(int id, const NotificationSchedule::Entry& e) {
    return {{"id", id},
            {"channel", e.channel},
            {"title", e.n.title},
            {"text", e.n.text},
            {"smallIcon", e.n.smallIcon},
            {"largeIcon", e.n.largeIcon},
            {"fireAt", e.n.fireAtUtcMs},
            {"repeat", e.n.repeatMs},
            {"delivered", e.delivered}};
}

// One entry as written by ToJson; anything else is not ours.
bool FromJson(const nlohmann::json& j, int& id, NotificationSchedule::Entry& e) {
    // Checks each field's presence and type before reading it, so a damaged file cannot make the
    // JSON library throw. On false, `id` and `e` may be partly filled and must be thrown away.
    if (!j.is_object()) return false;
    auto text = [&j](const char* k, std::string& out) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    auto number = [&j](const char* k, std::int64_t& out) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_number_integer()) return false;
        out = it->get<std::int64_t>();
        return true;
    };
    std::int64_t n = 0;
    // The range is checked in 64 bits before the cast, so a large number cannot turn into another
    // entry's id.
    if (!number("id", n) || n <= 0 || n > std::numeric_limits<int>::max()) return false;
    id = static_cast<int>(n);
    auto delivered = j.find("delivered");
    if (delivered == j.end() || !delivered->is_boolean()) return false;
    e.delivered = delivered->get<bool>();
    return text("channel", e.channel) && text("title", e.n.title) && text("text", e.n.text) &&
           text("smallIcon", e.n.smallIcon) && text("largeIcon", e.n.largeIcon) &&
           number("fireAt", e.n.fireAtUtcMs) && number("repeat", e.n.repeatMs) && e.n.repeatMs >= 0;
}

}  // namespace

// ---------------------------------------------------------------- schedule

NotificationSchedule::NotificationSchedule(std::string path) : file_(std::move(path)) {}

std::string NotificationSchedule::PathBeside(const std::string& prefsPath) {
    // No preferences path means no schedule path; Load and Save then leave the disk alone and the
    // schedule lives only in memory. Otherwise "prefs.json" becomes "prefs.reminders.json".
    if (prefsPath.empty()) return "";
    std::filesystem::path p(prefsPath);
    p.replace_extension(".reminders.json");
    return p.string();
}

void NotificationSchedule::Load() {
    entries_.clear();
    nextId_ = 1;
    if (file_.Path().empty()) return;
    file_.Load();  // sets an unreadable file aside itself
    if (!file_.HasKey(kKey)) return;
    // With exceptions off, broken text gives a value that is not an object, which ends in the same
    // log line as a missing list.
    const nlohmann::json doc = nlohmann::json::parse(file_.GetString(kKey), nullptr, false);
    auto list = doc.is_object() ? doc.find("entries") : doc.end();
    if (list == doc.end() || !list->is_array() || list->size() > kMaxEntries) {
        engine::Log("notifications: schedule {} unreadable; starting without it", file_.Path());
        return;
    }
    for (const nlohmann::json& j : *list) {
        int id = 0;
        Entry e;
        // One bad entry or a repeated id discards the whole list, so a schedule is never loaded in
        // part.
        if (!FromJson(j, id, e) || entries_.count(id) != 0) {
            engine::Log("notifications: schedule {} unreadable; starting without it", file_.Path());
            entries_.clear();
            return;
        }
        entries_[id] = std::move(e);
        nextId_ = std::max(nextId_, id + 1);
    }
    auto next = doc.find("next");
    if (next != doc.end() && next->is_number_integer()) {
        const auto n = next->get<std::int64_t>();
        // Keeps the ids of cancelled entries from coming back. If only entries 1 and 2 are left
        // but "next" is 6, the next reminder gets 6, not 3, and an old id the game still holds
        // does not name it.
        if (n > nextId_ && n < std::numeric_limits<int>::max()) nextId_ = static_cast<int>(n);
    }
}

void NotificationSchedule::Save() {
    if (file_.Path().empty()) return;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, e] : entries_) list.push_back(ToJson(id, e));
    // The whole schedule is one JSON text stored under a single key, together with the next id.
    file_.SetString(kKey, nlohmann::json{{"next", nextId_}, {"entries", list}}.dump());
    file_.Save();  // temporary file, flush, rename: a crash keeps the old schedule
}

int NotificationSchedule::Add(const engine::LocalNotification& n, const std::string& channel) {
    // A full schedule gives up its oldest: only a confused caller gets here.
    if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
    // Starts again at 1 before the increment below could overflow.
    if (nextId_ == std::numeric_limits<int>::max()) nextId_ = 1;
    const int id = nextId_++;
    entries_[id] = {channel, n, false};
    Save();
    return id;
}

bool NotificationSchedule::Replace(int id, const engine::LocalNotification& n,
                                   const std::string& channel) {
    auto it = entries_.find(id);
    // A delivered entry is not brought back to life. A repeating one is never marked delivered, so
    // it can be replaced until it is cancelled.
    if (it == entries_.end() || it->second.delivered) return false;
    it->second = {channel, n, false};
    Save();
    return true;
}

engine::NotificationStatus NotificationSchedule::Status(int id) const {
    auto it = entries_.find(id);
    if (it == entries_.end()) return engine::NotificationStatus::Unknown;
    return it->second.delivered ? engine::NotificationStatus::Delivered
                                : engine::NotificationStatus::Scheduled;
}

void NotificationSchedule::Cancel(int id) {
    // Also removes delivered entries, whose status is Unknown from then on. An id that is not
    // there causes no write.
    if (entries_.erase(id) != 0) Save();
}

std::vector<engine::LocalNotification> NotificationSchedule::TakeDue(std::int64_t nowUtcMs) {
    std::vector<engine::LocalNotification> due;
    for (auto& [id, e] : entries_) {
        if (e.delivered || e.n.fireAtUtcMs > nowUtcMs) continue;
        // Copied before the fire time moves on, so the sort below goes by the times the reminders
        // were due.
        due.push_back(e.n);
        if (e.n.repeatMs > 0) {
            // Every repeat that went by is one showing, not one each.
            const std::int64_t missed = (nowUtcMs - e.n.fireAtUtcMs) / e.n.repeatMs + 1;
            e.n.fireAtUtcMs += missed * e.n.repeatMs;
        } else {
            // The entry stays in the schedule, so Status can still answer Delivered, even after a
            // restart.
            e.delivered = true;
        }
    }
    // Saved before the caller shows anything: a crash in between loses a showing rather than
    // repeating it.
    if (!due.empty()) Save();
    // Reminders due at the same time keep the order of their ids.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.fireAtUtcMs < b.fireAtUtcMs; });
    return due;
}

std::int64_t NotificationSchedule::NextFireUtcMs() const {
    // With nothing left to fire the result is the largest value, which CheckDue reads as not yet
    // due.
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    for (const auto& [id, e] : entries_)
        if (!e.delivered) next = std::min(next, e.n.fireAtUtcMs);
    return next;
}

// ---------------------------------------------------------------- libnotify

LibnotifyPoster::LibnotifyPoster(std::string appName) : shared_(std::make_shared<Shared>()) {
    // Worker is static and gets its own reference to the shared state, so it never touches the
    // poster itself.
    thread_ = std::thread(&LibnotifyPoster::Worker, shared_, std::move(appName));
}

LibnotifyPoster::~LibnotifyPoster() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
    // Detached, not joined: a call to the notification service may block, and the exit must not
    // wait for it. The worker's reference keeps the mutex and queue alive until it sees the stop
    // flag.
    thread_.detach();
}

void LibnotifyPoster::Post(const engine::LocalNotification& n) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(n);
    }
    shared_->wake.notify_one();
}

void LibnotifyPoster::Worker(std::shared_ptr<Shared> shared, std::string appName) {
    bool ready = false;
    bool unavailable = false;
    for (;;) {
        engine::LocalNotification n;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
            if (shared->stop) break;
            n = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        // After a failure the loop goes on taking entries and dropping them, so the queue does not
        // grow, and the log gets one line.
        if (unavailable) continue;
        // libnotify is started with the first reminder, so a run without any never contacts it.
        if (!ready && !(ready = notify_init(appName.c_str()))) {
            unavailable = true;
            engine::Log("notifications: no desktop notification service; reminders are not shown");
            continue;
        }
        // Servers may read the body as markup: what the game wrote is shown as written.
        gchar* body = g_markup_escape_text(n.text.c_str(), -1);
        NotifyNotification* shown = notify_notification_new(n.title.c_str(), body, nullptr);
        g_free(body);
        GError* error = nullptr;
        if (!notify_notification_show(shown, &error)) {
            unavailable = true;
            engine::Log(
                "notifications: no desktop notification service ({}); reminders are not "
                "shown",
                error != nullptr ? error->message : "no answer");
        }
        if (error != nullptr) g_error_free(error);
        g_object_unref(G_OBJECT(shown));
    }
    // Undone only if the start succeeded.
    if (ready) notify_uninit();
}

// ---------------------------------------------------------------- back end

DesktopNotifications::DesktopNotifications(std::string schedulePath, Post post)
    : schedule_(std::move(schedulePath)), post_(std::move(post)) {
    schedule_.Load();
}

DesktopNotifications::~DesktopNotifications() {
    Detach();
}

void DesktopNotifications::Attach(engine::Engine& engine) {
    // Drops the hook of an earlier Attach, so that there is never more than one.
    Detach();
    engine_ = &engine;
    // The hook keeps `last` and `first` between calls. The first update checks at once, which
    // shows reminders that fell due while the program was closed; later checks are at least 1000
    // ms apart. Wall time is used because fire times are in UTC.
    engine.AddUpdate(this, [this, last = std::int64_t{0}, first = true](double) mutable {
        const std::int64_t now = engine_->clock().WallUtcMs();
        if (!first && now - last < kCheckMs) return;
        first = false;
        last = now;
        CheckDue(now);
    });
}

void DesktopNotifications::Detach() {
    // The hook captures this object and uses engine_, so it is removed before the pointer is
    // cleared. The destructor relies on this too, and the engine must still exist then.
    if (engine_ != nullptr) engine_->RemoveHooks(this);
    engine_ = nullptr;
}

void DesktopNotifications::CheckDue(std::int64_t nowUtcMs) {
    // Usually ends here, without building a list or writing the file.
    if (schedule_.NextFireUtcMs() > nowUtcMs) return;
    for (const engine::LocalNotification& n : schedule_.TakeDue(nowUtcMs))
        if (post_) post_(n);
}

void DesktopNotifications::RegisterChannel(const engine::NotificationChannel& channel) {
    channels_[channel.id] = channel;
}

int DesktopNotifications::Send(const engine::LocalNotification& n, const std::string& channel) {
    // An unknown channel is only logged; the reminder is scheduled all the same. The id returned
    // is the one Update, Status and Cancel take.
    if (channels_.count(channel) == 0)
        engine::Log("notifications: channel {} was never registered", channel);
    return schedule_.Add(n, channel);
}

void DesktopNotifications::Update(int id, const engine::LocalNotification& n,
                                  const std::string& channel) {
    // An unknown or already delivered id changes nothing, and no new reminder is made in its
    // place.
    if (!schedule_.Replace(id, n, channel))
        engine::Log("notifications: {} is not scheduled; nothing updated", id);
}

engine::NotificationStatus DesktopNotifications::Status(int id) const {
    return schedule_.Status(id);
}

void DesktopNotifications::Cancel(int id) {
    schedule_.Cancel(id);
}

}  // namespace app
