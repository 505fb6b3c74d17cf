#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/Node.h"

namespace ui {
class Image;
}

namespace engine {

enum class Ease { Linear, OutQuad, InOutQuad, OutBounce, InOutBounce };
double Evaluate(Ease e, double t);  // t in 0..1

enum class LoopType { Restart, Yoyo };

class Tweens;

// One running animation. Built by Tweens, configured by chaining:
//   tweens.MoveX(panel, 0, 0.25)->SetDelay(0.1)->OnComplete([]{...});
// OutQuad is the default easing.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;
    Tween* SetDelay(double s) { delay_ = s; return this; }
    Tween* SetEase(Ease e) { ease_ = e; return this; }
    // loops: number of plays in all (-1 forever).
    Tween* SetLoops(int loops, LoopType t = LoopType::Restart) { loops_ = loops; loopType_ = t; return this; }
    // Values are rounded to whole units.
    Tween* SetSnapping(bool s) { snapping_ = s; return this; }
    Tween* OnComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return this; }
    Tween* OnUpdate(std::function<void()> fn) { onUpdate_ = std::move(fn); return this; }
    Tween* SetOwner(const void* owner) { owner_ = owner; return this; }

    // Jumps to the end and runs the completion (once; a finished or killed
    // tween does nothing). An endless loop ends at the end of its current play.
    void Complete();
    // Stops where it is; the completion does not run.
    void Kill();
    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && started_; }
    double Duration() const { return duration_; }
    const void* Owner() const { return owner_; }

protected:
    friend class Tweens;
    friend class Sequence;
    Tween(double duration, std::weak_ptr<void> target);
    // Applies progress p (0..1 after easing) to the target; `p` is already eased.
    virtual void Apply(double p) = 0;
    // Called the first time the tween starts after its delay (reads start values).
    virtual void Begin() {}
    // Advances by dt; returns the time left over once finished (or -1 while running).
    double Step(double dt);
    bool TargetAlive() const { return !hasTarget_ || !target_.expired(); }
    double Snap(double v) const;

    double duration_;
    double delay_ = 0;
    double elapsed_ = 0;
    double delayElapsed_ = 0;
    int loops_ = 1;
    int played_ = 0;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = Ease::OutQuad;
    bool snapping_ = false;
    bool active_ = true;
    bool started_ = false;
    std::function<void()> onComplete_;
    std::function<void()> onUpdate_;
    const void* owner_ = nullptr;
    std::weak_ptr<void> target_;
    bool hasTarget_ = false;
};

using TweenPtr = std::shared_ptr<Tween>;

// Tweens played one after another (Append) or alongside the previous one (Join).
class Sequence : public Tween {
public:
    Sequence* Append(TweenPtr t);
    Sequence* Join(TweenPtr t);
    Sequence* AppendInterval(double seconds);
    Sequence* AppendCallback(std::function<void()> fn);

protected:
    friend class Tweens;
    Sequence() : Tween(0, {}) {}
    void Apply(double p) override;
    void Begin() override;

private:
    struct Entry {
        TweenPtr tween;
        double start;
        std::function<void()> callback;
        bool fired = false;
    };
    std::vector<Entry> entries_;
    double lastStart_ = 0;
};
using SequencePtr = std::shared_ptr<Sequence>;

// Runs every tween once per frame. Tweens whose target node is destroyed stop
// silently. A tween held by a Sequence is stepped by the sequence, not here.
class Tweens {
public:
    TweenPtr Move(ui::Node& n, ui::Vec2 to, double duration);
    TweenPtr MoveX(ui::Node& n, float to, double duration);
    TweenPtr MoveY(ui::Node& n, float to, double duration);
    TweenPtr Scale(ui::Node& n, ui::Vec2 to, double duration);
    TweenPtr Rotate(ui::Node& n, float toDegrees, double duration);
    TweenPtr ColorTo(ui::Node& n, ui::Color to, double duration);
    TweenPtr Alpha(ui::Node& n, float to, double duration);
    TweenPtr Fill(ui::Image& img, float to, double duration);
    // A number counter: calls onValue with the current value each step.
    TweenPtr Value(double from, double to, double duration, std::function<void(double)> onValue);
    // Does nothing for `seconds`, then completes (delays and timers).
    TweenPtr Delay(double seconds);
    // Shakes the node's position around where it is and puts it back at the end.
    TweenPtr Shake(ui::Node& n, double duration, float strength, int vibrato = 10);
    SequencePtr NewSequence();

    void Step(double dt);
    void KillOwner(const void* owner, bool complete = false);
    // Kills every tween animating `n`.
    void KillTarget(const ui::Node& n, bool complete = false);
    size_t Count() const { return tweens_.size(); }

private:
    TweenPtr Register(TweenPtr t);
    std::vector<TweenPtr> tweens_;
    std::vector<TweenPtr> added_;
};

}  // namespace engine
