// The timing of one tween and of sequences: delay, loops, easing, completion.
#include <algorithm>
#include <cmath>

#include "engine/Tweens.h"

namespace engine {

namespace {

// Four parabolas of equal steepness, shifted so that neighbours meet at 1, where the bounce
// touches the end value. At t = 2/2.75 the second piece gives 0.25 + 0.75 = 1; the last piece
// reaches 0.015625 + 0.984375 = 1 at t = 1.
double OutBounce(double t) {
    const double n1 = 7.5625, d1 = 2.75;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5 / d1;
        return n1 * t * t + 0.75;
    }
    if (t < 2.5 / d1) {
        t -= 2.25 / d1;
        return n1 * t * t + 0.9375;
    }
    t -= 2.625 / d1;
    return n1 * t * t + 0.984375;
}

// Tells an empty weak_ptr from an expired one, which expired() can't. A tween made for an already
// destroyed target thus counts as having one and stops, instead of running as if it had none.
bool IsSet(const std::weak_ptr<void>& w) {
    std::weak_ptr<void> none;
    return w.owner_before(none) || none.owner_before(w);
}

}  // namespace

double Evaluate(Ease e, double t) {
    // Written as a negation so that NaN also gives 0.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // The first half is the bounce mirrored, the second half the normal one, each squeezed
            // into half the time and range; both give 0.5 at the middle.
            return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

Tween::Tween(double duration, std::weak_ptr<void> target)
    : duration_(std::isfinite(duration) && duration > 0 ? duration : 0),
      target_(std::move(target)) {
    hasTarget_ = IsSet(target_);
}

double Tween::Snap(double v) const {
    return snapping_ ? std::round(v) : v;
}

// Compares ownership, not addresses, so it also works on expired pointers. A tween without a
// target matches nothing, not even an empty pointer.
bool Tween::HasTarget(const std::weak_ptr<void>& t) const {
    return hasTarget_ && !target_.owner_before(t) && !t.owner_before(target_);
}

// The delay counts once, not per loop: delay 0.5, duration 1 and 3 loops make 3.5.
double Tween::FullLength() const {
    int loops = Loops();
    return std::max(0.0, delay_) + duration_ * (loops < 0 ? 1 : loops);
}

void Tween::ApplyValue(double eased) {
    // Checked before every write: a callback may have destroyed the target.
    if (!TargetAlive()) {
        Deactivate();
        return;
    }
    Apply(eased);
    if (onUpdate_) {
        // Calls a copy, so the running function survives a callback that replaces onUpdate_.
        auto fn = onUpdate_;
        fn();
    }
}

void Tween::ApplyPlay(int play, double t) {
    // Odd yoyo plays run back: play 1 at t = 0.25 shows the value for 0.75. Two yoyo plays
    // therefore end at the start value.
    bool backwards = loopType_ == LoopType::Yoyo && play % 2 == 1;
    ApplyValue(Evaluate(ease_, backwards ? 1 - t : t));
}

void Tween::FireComplete() {
    if (!onComplete_) return;
    auto fn = onComplete_;
    fn();
}

// Works from an absolute position, so the same code serves frame steps and a sequence moving its
// tweens either way. The cases are: still in the delay, at or past the end, or inside a play.
bool Tween::GotoPosition(double pos) {
    if (!active_) return true;
    if (!TargetAlive()) {
        Deactivate();
        return true;
    }
    const double delay = std::max(0.0, delay_);
    const double prev = position_;
    position_ = pos;
    if (pos < delay) {
        delayElapsed_ = std::max(0.0, pos);
        if (started_ && prev >= delay) {
            // Moved back before its start (a sequence restarting or playing
            // backwards): show the start value again.
            finished_ = false;
            played_ = 0;
            elapsed_ = 0;
            ApplyPlay(0, 0);
        }
        return false;
    }
    delayElapsed_ = delay;
    // Begin runs once per tween; a rewound tween keeps its first start values instead of reading
    // them again from a moved target.
    if (!started_) {
        started_ = true;
        Begin();
    }

    const int loops = Loops();
    const double lt = pos - delay;
    // Zero duration finishes at once, even with endless loops, which also keeps the divisions
    // below from dividing by zero.
    if (duration_ <= 0 || (loops > 0 && lt >= duration_ * loops)) {
        // A nested tween stays active at its end and is positioned again on later steps; this
        // keeps its completion from repeating until it has been moved back.
        if (finished_) return true;
        finished_ = true;
        // Marked first, so that a callback calling Complete() does nothing.
        if (!nested_) active_ = false;
        played_ = loops > 0 ? loops : played_ + 1;
        elapsed_ = duration_;
        ApplyPlay(loops > 0 ? loops - 1 : 0, 1);
        if (!nested_) Deactivate();
        if (TargetAlive()) FireComplete();
        return true;
    }

    finished_ = false;
    // With duration 2 and lt = 5, two plays are done and the third stands at 1 second, fraction
    // 0.5. The cap on the next line keeps the conversion to int in range for endless loops.
    const double plays = std::floor(lt / duration_);
    const int play = int(std::min(plays, 1e9));
    if (play > played_) {
        // Crossed the end of a play: show that end, so that a sequence runs
        // what lies at its end even when a long frame jumps past it.
        ApplyPlay(play - 1, 1);
        // The callbacks run by showing that end may have killed or completed this tween.
        if (!active_) return true;
        if (loopType_ == LoopType::Restart) Rewind();
    }
    played_ = play;
    elapsed_ = lt - plays * duration_;
    ApplyPlay(play, elapsed_ / duration_);
    return !active_;
}

// A negative, NaN or infinite dt counts as 0; the tween still applies its current value.
double Tween::Step(double dt) {
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    if (!GotoPosition(position_ + dt)) return -1;
    return std::max(0.0, position_ - FullLength());
}

void Tween::Complete() {
    if (!active_) return;
    if (!TargetAlive()) {
        Deactivate();
        return;
    }
    active_ = false;
    finished_ = true;
    // Completing during the delay skips the rest of it, but Begin must still run so that start
    // values exist.
    if (!started_) {
        started_ = true;
        delayElapsed_ = std::max(0.0, delay_);
        Begin();
    }
    const int loops = Loops();
    // An endless loop ends at the end of the play it is in.
    const int last = loops > 0 ? loops - 1 : played_;
    played_ = last + 1;
    elapsed_ = duration_;
    ApplyPlay(last, 1);
    Deactivate();
    if (TargetAlive()) FireComplete();
}

// killed_ is kept apart from active_ because Complete clears active_ before its last Apply: a
// sequence must still run its entries then, but stop them once killed.
void Tween::Kill() {
    killed_ = true;
    Deactivate();
}

// ---- Sequence

Sequence* Sequence::Add(TweenPtr t, double start) {
    // The length of t is read here, so set its delay and loops before adding it. After a 1 s
    // Append, a 0.5 s Join starts at 0 and leaves the duration at 1, where the next Append begins.
    if (!t || t.get() == this) return this;
    t->nested_ = true;
    entries_.push_back({t, start, {}, false});
    duration_ = std::max(duration_, start + t->FullLength());
    return this;
}

Sequence* Sequence::Append(TweenPtr t) {
    lastStart_ = duration_;
    return Add(std::move(t), lastStart_);
}

Sequence* Sequence::Join(TweenPtr t) {
    return Add(std::move(t), lastStart_);
}

Sequence* Sequence::AppendInterval(double seconds) {
    // Set before the gap is added, so a Join right after an interval starts with the gap, not
    // after it.
    lastStart_ = duration_;
    if (std::isfinite(seconds) && seconds > 0) duration_ += seconds;
    return this;
}

Sequence* Sequence::AppendCallback(std::function<void()> fn) {
    lastStart_ = duration_;
    entries_.push_back({nullptr, duration_, std::move(fn), false});
    return this;
}

void Sequence::Begin() {
    lastPos_ = 0;
}

void Sequence::Apply(double p) {
    const double pos = p * duration_;
    const bool forward = pos >= lastPos_;
    lastPos_ = pos;
    // By index: a callback may append to the sequence.
    if (forward) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (killed_) return;
            Entry& e = entries_[i];
            if (!e.tween) {
                if (!e.fired && pos >= e.start) {
                    // Marked and copied before the call: an append inside the callback can
                    // reallocate entries_ and leave e dangling. The tween branch holds its own
                    // pointer for the same reason.
                    e.fired = true;
                    if (e.callback) {
                        auto fn = e.callback;
                        fn();
                    }
                }
            } else if (pos >= e.start || e.tween->started_) {
                TweenPtr keep = e.tween;
                keep->GotoPosition(pos - e.start);
            }
        }
    } else {
        for (size_t i = entries_.size(); i-- > 0;) {
            if (killed_) return;
            Entry& e = entries_[i];
            if (!e.tween) {
                // Playing backwards runs no callback; it only rearms those it passes, so the next
                // forward play fires them again.
                if (pos < e.start) e.fired = false;
            } else if (e.tween->started_) {
                TweenPtr keep = e.tween;
                keep->GotoPosition(pos - e.start);
            }
        }
    }
}

void Sequence::Rewind() {
    // Last first, so that when two tweens move the same thing the first one's
    // start value is what remains.
    for (size_t i = entries_.size(); i-- > 0;) {
        Entry& e = entries_[i];
        e.fired = false;
        if (e.tween && e.tween->started_) {
            TweenPtr keep = e.tween;
            // Any position before the start makes the tween show its start value; -1 does so even
            // with no delay.
            keep->GotoPosition(-1);
        }
    }
    lastPos_ = 0;
}

void Sequence::Deactivate() {
    active_ = false;
    for (auto& e : entries_) {
        if (e.tween) e.tween->Deactivate();
    }
}

void Sequence::ForEachNested(const std::function<void(Tween&)>& fn) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        // The copied pointer keeps the tween alive while fn runs.
        TweenPtr t = entries_[i].tween;
        if (!t) continue;
        fn(*t);
        t->ForEachNested(fn);
    }
}

}  // namespace engine
