#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace voice {

// A list of subscribers called in subscription order. Subscribing and
// unsubscribing are safe from any thread; raising happens on the main thread.
// A subscriber removed while the event is being raised is not called any more
// in that pass, and one added during a pass first hears the next raise.
template <typename... Args>
class Event {
  public:
    using Id = uint64_t;  // 0 is never a valid subscription
    using Fn = std::function<void(Args...)>;

    Id Subscribe(Fn fn) {
        std::lock_guard lock(mutex_);
        Id id = next_++;
        subs_.push_back(
            {id, std::make_shared<Fn>(std::move(fn)), std::make_shared<std::atomic<bool>>(true)});
        return id;
    }
    // False when `id` was not subscribed (already removed, or 0).
    bool Unsubscribe(Id id) {
        std::lock_guard lock(mutex_);
        auto it =
            std::find_if(subs_.begin(), subs_.end(), [&](const Sub& s) { return s.id == id; });
        if (it == subs_.end()) return false;
        *it->live = false;
        subs_.erase(it);
        return true;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        for (auto& s : subs_) *s.live = false;
        subs_.clear();
    }
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return subs_.size();
    }
    void Raise(Args... args) const {
        std::vector<Sub> copy;
        {
            std::lock_guard lock(mutex_);
            copy = subs_;
        }
        for (auto& s : copy)
            if (*s.live) (*s.fn)(args...);
    }

  private:
    struct Sub {
        Id id;
        std::shared_ptr<Fn> fn;
        std::shared_ptr<std::atomic<bool>> live;
    };
    mutable std::mutex mutex_;
    std::vector<Sub> subs_;
    Id next_ = 1;
};

}  // namespace voice
