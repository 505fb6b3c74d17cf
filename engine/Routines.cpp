/*
 * Keeps scheduled callbacks in one list, stamped with due time, sequence number and frame, and
 * runs them from the frame steps. BeginFrame opens a frame, RunDue runs the timed items, and
 * RunEndOfFrame runs the items that RunDue passes over. Callbacks may schedule and cancel while
 * they run, because both runners first note the ids to run and then look each one up again before
 * its call.
 */
#include "engine/Routines.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Whether a weak pointer was made from something at all (an empty one means
// "no token", which must not count as expired).
bool IsSet(const std::weak_ptr<void>& w) {
    // owner_before compares what the pointers were made from, so it tells an expired token from an
    // empty one, while expired() is true for both.
    std::weak_ptr<void> none;
    return w.owner_before(none) || none.owner_before(w);
}

// Negative, infinite and NaN delays become 0. A NaN due time would never compare as due, so its
// routine would not run.
double SafeDelay(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

template <typename F>
bool RunGuarded(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Log("routine threw: {}", e.what());
    } catch (...) {
        Log("routine threw an unknown exception");
    }
    return false;
}

}  // namespace

// The pointer holds only until items_ changes, as adding or erasing may move the items. Look the
// id up again after running a callback.
Routines::Item* Routines::FindItem(Handle h) {
    for (auto& it : items_) {
        if (it.id == h) return &it;
    }
    return nullptr;
}

const Routines::Item* Routines::FindItem(Handle h) const {
    for (const auto& it : items_) {
        if (it.id == h) return &it;
    }
    return nullptr;
}

Routines::Handle Routines::Add(Item item) {
    item.id = next_++;
    item.seq = nextSeq_++;
    item.frameScheduled = frame_;
    items_.push_back(std::move(item));
    return items_.back().id;
}

Routines::Handle Routines::After(double seconds, std::function<void()> fn, const void* owner,
                                 std::weak_ptr<void> alive) {
    Item it{};
    it.due = clock_.Time() + SafeDelay(seconds);
    it.owner = owner;
    // Must be read before the next line moves the token away.
    it.hasAlive = IsSet(alive);
    it.alive = std::move(alive);
    it.fn = std::move(fn);
    return Add(std::move(it));
}

Routines::Handle Routines::EndOfFrame(std::function<void()> fn, const void* owner) {
    Item it{};
    it.due = clock_.Time();
    it.owner = owner;
    it.endOfFrame = true;
    it.fn = std::move(fn);
    return Add(std::move(it));
}

Routines::Handle Routines::Every(double interval, std::function<bool()> fn, const void* owner) {
    Item it{};
    it.interval = SafeDelay(interval);
    it.due = clock_.Time() + it.interval;
    it.owner = owner;
    it.repeat = true;
    it.poll = std::move(fn);
    return Add(std::move(it));
}

bool Routines::Cancel(Handle h) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->id == h) {
            items_.erase(it);
            return true;
        }
    }
    return false;
}

void Routines::CancelOwner(const void* owner) {
    // Null marks routines without an owner, so it must not match them all.
    if (!owner) return;
    std::erase_if(items_, [owner](const Item& it) { return it.owner == owner; });
}

bool Routines::Pending(Handle h) const {
    const Item* it = FindItem(h);
    return it && !Expired(*it);
}

size_t Routines::Count() const {
    return size_t(
        std::count_if(items_.begin(), items_.end(), [](const Item& it) { return !Expired(it); }));
}

double Routines::Remaining(Handle h) const {
    const Item* it = FindItem(h);
    if (!it || Expired(*it)) return -1;
    return std::max(0.0, it->due - clock_.Time());
}

void Routines::BeginFrame() {
    ++frame_;
    frameBegun_ = true;
}

void Routines::RunDue() {
    // With frame_ at 4, BeginFrame makes it 5; a step then scheduled gets 5, fails 5 < 5 in this
    // pass and runs in frame 6 at the earliest.
    if (!frameBegun_) ++frame_;
    frameBegun_ = false;
    std::erase_if(items_, [](const Item& it) { return Expired(it); });

    // Decide the whole pass up front: anything scheduled while it runs belongs
    // to this frame and waits for the next, even when already due.
    const double now = clock_.Time();
    struct Due {
        double due;
        uint64_t seq;
        Handle id;
    };
    std::vector<Due> due;
    for (const auto& it : items_) {
        if (!it.endOfFrame && it.frameScheduled < frame_ && it.due <= now) {
            due.push_back({it.due, it.seq, it.id});
        }
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });

    for (const Due& d : due) {
        Item* it = FindItem(d.id);  // an earlier routine may have cancelled it
        if (!it) continue;
        // Checked again although expired items were dropped above: an earlier routine in this pass
        // may have released the token.
        if (Expired(*it)) {
            Cancel(d.id);
            continue;
        }
        if (!it->repeat) {
            // The item is removed before the call, so inside its own callback the handle is no
            // longer pending. The local copy keeps the function alive.
            auto fn = std::move(it->fn);
            Cancel(d.id);
            if (fn) RunGuarded(fn);
            continue;
        }
        // A poll stays scheduled while it runs (it may cancel itself); the
        // function is moved out because scheduling may move the items.
        auto poll = std::move(it->poll);
        bool again = false;
        bool ok = RunGuarded([&] { again = poll && poll(); });
        it = FindItem(d.id);
        // The poll cancelled itself or its owner's routines, so there is nothing to reschedule.
        if (!it) continue;
        // A poll that throws is dropped just like one that returns false.
        if (!ok || !again) {
            Cancel(d.id);
            continue;
        }
        it->poll = std::move(poll);
        // Counted from this call, so missed intervals are not made up: with interval 2, due at 10
        // but run at 13, the next is due at 15.
        it->due = clock_.Time() + it->interval;
        it->seq = nextSeq_++;
        it->frameScheduled = frame_;
    }
}

void Routines::RunEndOfFrame() {
    // Only items scheduled before this point run now; one added by a callback below waits for the
    // next call.
    const uint64_t limit = nextSeq_;
    std::vector<std::pair<uint64_t, Handle>> waiting;
    for (const auto& it : items_) {
        if (it.endOfFrame && it.seq < limit) waiting.emplace_back(it.seq, it.id);
    }
    std::sort(waiting.begin(), waiting.end());
    for (const auto& [seq, id] : waiting) {
        Item* it = FindItem(id);
        if (!it) continue;
        auto fn = std::move(it->fn);
        Cancel(id);
        if (fn) RunGuarded(fn);
    }
}

}  // namespace engine
