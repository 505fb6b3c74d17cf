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
class Tween;
using TweenPtr = std::shared_ptr<Tween>;

// What the configuration calls return: a handle that keeps the tween alive, so
// that `auto t = tweens.MoveX(...)->SetLoops(-1);` stays valid after the tween
// has finished and the set has let go of it. It chains with ->, and converts
// to TweenPtr (and to a plain Tween*, valid only while something else holds
// the tween).
class TweenRef {
  public:
    TweenRef() = default;
    explicit TweenRef(TweenPtr p) : p_(std::move(p)) {}
    Tween* operator->() const { return p_.get(); }
    Tween& operator*() const { return *p_; }
    operator TweenPtr() const { return p_; }
    operator Tween*() const { return p_.get(); }
    explicit operator bool() const { return bool(p_); }
    Tween* get() const { return p_.get(); }

  private:
    TweenPtr p_;
};

// One running animation. Built by Tweens, configured by chaining:
//   tweens.MoveX(panel, 0, 0.25)->SetDelay(0.1)->OnComplete([]{...});
// OutQuad is the default easing.
class Tween : public std::enable_shared_from_this<Tween> {
  public:
    virtual ~Tween() = default;
    TweenRef SetDelay(double s) {
        delay_ = s;
        return Self();
    }
    TweenRef SetEase(Ease e) {
        ease_ = e;
        return Self();
    }
    // loops: number of plays in all (-1 forever).
    TweenRef SetLoops(int loops, LoopType t = LoopType::Restart) {
        loops_ = loops;
        loopType_ = t;
        return Self();
    }
    // Values are rounded to whole units.
    TweenRef SetSnapping(bool s) {
        snapping_ = s;
        return Self();
    }
    TweenRef OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return Self();
    }
    TweenRef OnUpdate(std::function<void()> fn) {
        onUpdate_ = std::move(fn);
        return Self();
    }
    TweenRef SetOwner(const void* owner) {
        owner_ = owner;
        return Self();
    }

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
    TweenRef Self() { return TweenRef(shared_from_this()); }
    // Applies progress p (0..1 after easing) to the target; `p` is already eased.
    virtual void Apply(double p) = 0;
    // Called the first time the tween starts after its delay (reads start values).
    virtual void Begin() {}
    // Advances by dt; returns the time left over once finished (or -1 while running).
    double Step(double dt);
    bool TargetAlive() const { return !hasTarget_ || !target_.expired(); }
    double Snap(double v) const;

    // Puts the tween at `pos` seconds after it was created (its delay
    // included); true once it has finished or stopped. Sequences move their
    // tweens this way, also backwards.
    bool GotoPosition(double pos);
    // The tween's whole length: delay and every play (an endless one counts once).
    double FullLength() const;
    // Ends the tween without completion; a sequence also ends what it holds.
    virtual void Deactivate() { active_ = false; }
    // A restarting loop begins its next play (sequences put their tweens back).
    virtual void Rewind() {}
    // Calls fn on the tweens this one holds (sequences), depth first.
    virtual void ForEachNested(const std::function<void(Tween&)>&) {}
    bool HasTarget(const std::weak_ptr<void>& t) const;
    int Loops() const { return loops_ == 0 ? 1 : (loops_ < 0 ? -1 : loops_); }
    // Shows play `play` at fraction t of it (yoyo plays run backwards).
    void ApplyPlay(int play, double t);
    void ApplyValue(double eased);
    void FireComplete();

    double position_ = 0;    // seconds since the tween was created, delay included
    bool nested_ = false;    // held by a sequence, which moves it
    bool finished_ = false;  // at its end (a nested tween may be rewound from there)
    bool killed_ = false;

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

// Tweens played one after another (Append) or alongside the previous one (Join).
class Sequence : public Tween {
  public:
    Sequence* Append(TweenPtr t);
    Sequence* Join(TweenPtr t);
    // The same for the end of a configuration chain:
    //   seq->Append(tweens.MoveX(n, 0, 1)->SetEase(Ease::Linear));
    Sequence* Append(const TweenRef& t) { return Append(TweenPtr(t)); }
    Sequence* Join(const TweenRef& t) { return Join(TweenPtr(t)); }
    Sequence* Append(Tween* t) { return Append(t ? t->shared_from_this() : TweenPtr()); }
    Sequence* Join(Tween* t) { return Join(t ? t->shared_from_this() : TweenPtr()); }
    Sequence* AppendInterval(double seconds);
    Sequence* AppendCallback(std::function<void()> fn);

  protected:
    friend class Tweens;
    // Sequences run at an even pace unless told otherwise: easing the whole
    // sequence would bend the timing of everything in it.
    Sequence() : Tween(0, {}) { ease_ = Ease::Linear; }
    void Apply(double p) override;
    void Begin() override;
    void Deactivate() override;
    void Rewind() override;
    void ForEachNested(const std::function<void(Tween&)>& fn) override;

  private:
    struct Entry {
        TweenPtr tween;
        double start;
        std::function<void()> callback;
        bool fired = false;
    };
    std::vector<Entry> entries_;
    double lastStart_ = 0;
    double lastPos_ = 0;
    Sequence* Add(TweenPtr t, double start);
};
using SequencePtr = std::shared_ptr<Sequence>;

// Runs every tween once per frame. Tweens whose target node is destroyed stop
// silently. A tween held by a Sequence is stepped by the sequence, not here.
// A tween made while Step runs (in a completion, say) first moves on the next
// Step. Snapping rounds positions, scales, rotations and values, not colours,
// alpha or fill. A shake runs at an even pace (Linear) unless told otherwise.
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
    // Tweens still running (a sequence counts once, with what it holds).
    size_t Count() const;

  private:
    TweenPtr Register(TweenPtr t);
    void KillMatching(const std::function<bool(Tween&)>& match, bool complete);
    void Compact();
    std::vector<TweenPtr> tweens_;
    std::vector<TweenPtr> added_;
    bool stepping_ = false;
};

}  // namespace engine
