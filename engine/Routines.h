#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Clock;

// Delayed steps on the main thread. After(0, fn) runs on a later frame, never
// inline. Routines due in the same frame run in order of due time, then in the
// order they were scheduled. A routine may be tied to an owner: CancelOwner
// drops them all (a closed screen leaves nothing running), and a routine whose
// `alive` token has expired is dropped silently.
class Routines {
  public:
    using Handle = uint64_t;  // 0 is never a valid handle

    explicit Routines(const Clock& clock) : clock_(clock) {}

    Handle After(double seconds, std::function<void()> fn, const void* owner = nullptr,
                 std::weak_ptr<void> alive = {});
    // Runs fn after the current frame's updates, routines and tweens.
    Handle EndOfFrame(std::function<void()> fn, const void* owner = nullptr);
    // Calls fn every `interval` seconds (0: every frame) until it returns false.
    // The first call comes one interval later (on a later frame, never inline);
    // at most one call per frame, each interval counted from the last call.
    Handle Every(double interval, std::function<bool()> fn, const void* owner = nullptr);

    bool Cancel(Handle h);  // false when it had already run or been cancelled
    void CancelOwner(const void* owner);
    bool Pending(Handle h) const;
    size_t Count() const;
    // Seconds until the routine is due (0 when due, -1 when not pending).
    double Remaining(Handle h) const;

    // Frame steps (the engine calls these). BeginFrame marks the start of a
    // frame: what is scheduled from then on counts as scheduled in that frame
    // and is not run before the next one. Without BeginFrame (the scheduler on
    // its own), each RunDue starts a frame of its own.
    void BeginFrame();
    void RunDue();
    void RunEndOfFrame();

    // A routine that throws is logged and dropped; the others go on.

  private:
    struct Item {
        Handle id;
        uint64_t seq;  // scheduling order (a repeating routine takes a new one each time)
        double due;
        double interval;
        uint64_t frameScheduled;
        const void* owner;
        std::weak_ptr<void> alive;
        bool hasAlive;
        bool repeat;
        bool endOfFrame;
        std::function<void()> fn;
        std::function<bool()> poll;
    };
    const Clock& clock_;
    std::vector<Item> items_;
    Handle next_ = 1;
    uint64_t nextSeq_ = 1;
    uint64_t frame_ = 0;
    bool frameBegun_ = false;

    Item* FindItem(Handle h);
    const Item* FindItem(Handle h) const;
    Handle Add(Item item);
    static bool Expired(const Item& it) { return it.hasAlive && it.alive.expired(); }
};

}  // namespace engine
