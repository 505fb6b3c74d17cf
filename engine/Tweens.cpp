// The kinds of tween (what they animate) and the set that steps them.
#include "engine/Tweens.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/Log.h"
#include "engine/ui/Widgets.h"

namespace engine {

namespace {

double Lerp(double a, double b, double p) {
    return a + (b - a) * p;
}

// Every node tween keeps the node's lifetime token as its target, so a tween
// whose node is destroyed stops before it would touch it.
class NodeTween : public Tween {
  public:
    // node_ is a plain pointer, usable only while the lifetime token lives. The base class checks
    // the token before calling Begin and before each Apply, so the subclasses use node_ without
    // checks of their own.
    NodeTween(ui::Node& n, double duration) : Tween(duration, n.Lifetime()), node_(&n) {}

  protected:
    ui::Node* node_;
};

class MoveTween : public NodeTween {
  public:
    enum Axis { Both, X, Y };
    MoveTween(ui::Node& n, ui::Vec2 to, Axis axis, double d)
        : NodeTween(n, d), to_(to), axis_(axis) {}

  protected:
    // Read when the delay is over, not at creation, so the move starts from wherever the node is
    // by then.
    void Begin() override { from_ = node_->position; }
    void Apply(double p) override {
        // Tested by exclusion, so Both passes each test. A single-axis move leaves the other
        // coordinate alone, and a MoveX and a MoveY can run on one node together.
        if (axis_ != Y) node_->position.x = float(Snap(Lerp(from_.x, to_.x, p)));
        if (axis_ != X) node_->position.y = float(Snap(Lerp(from_.y, to_.y, p)));
    }

  private:
    ui::Vec2 from_, to_;
    Axis axis_;
};

class ScaleTween : public NodeTween {
  public:
    ScaleTween(ui::Node& n, ui::Vec2 to, double d) : NodeTween(n, d), to_(to) {}

  protected:
    void Begin() override { from_ = node_->scale; }
    void Apply(double p) override {
        // With snapping, a scale from 0 to 1 has no steps between: it stays 0 below p = 0.5 and is
        // 1 from there on.
        node_->scale = {float(Snap(Lerp(from_.x, to_.x, p))), float(Snap(Lerp(from_.y, to_.y, p)))};
    }

  private:
    ui::Vec2 from_, to_;
};

class RotateTween : public NodeTween {
  public:
    RotateTween(ui::Node& n, float to, double d) : NodeTween(n, d), to_(to) {}

  protected:
    void Begin() override { from_ = node_->rotation; }
    // Interpolates the plain number, not the shorter way round: 350 to 10 turns back through 340
    // degrees.
    void Apply(double p) override { node_->rotation = float(Snap(Lerp(from_, to_, p))); }

  private:
    float from_ = 0, to_;
};

class ColorTween : public NodeTween {
  public:
    ColorTween(ui::Node& n, ui::Color to, double d) : NodeTween(n, d), to_(to) {}

  protected:
    void Begin() override { from_ = node_->color; }
    // Writes all four channels, alpha included, so an Alpha tween running on the same node
    // competes with it and whichever is applied later in the step shows.
    void Apply(double p) override {
        node_->color = {float(Lerp(from_.r, to_.r, p)), float(Lerp(from_.g, to_.g, p)),
                        float(Lerp(from_.b, to_.b, p)), float(Lerp(from_.a, to_.a, p))};
    }

  private:
    ui::Color from_, to_;
};

class AlphaTween : public NodeTween {
  public:
    AlphaTween(ui::Node& n, float to, double d) : NodeTween(n, d), to_(to) {}

  protected:
    void Begin() override { from_ = node_->color.a; }
    // Changes alpha alone, leaving the other channels to whatever else sets them.
    void Apply(double p) override { node_->color.a = float(Lerp(from_, to_, p)); }

  private:
    float from_ = 1, to_;
};

class FillTween : public NodeTween {
  public:
    // The image is handed to NodeTween as its node, so its lifetime token guards img_ as well.
    FillTween(ui::Image& img, float to, double d) : NodeTween(img, d), img_(&img), to_(to) {}

  protected:
    void Begin() override { from_ = img_->fillAmount; }
    void Apply(double p) override { img_->fillAmount = float(Lerp(from_, to_, p)); }

  private:
    ui::Image* img_;
    float from_ = 0, to_;
};

class ValueTween : public Tween {
  public:
    // Has no target, so no destroyed node stops it and KillTarget never finds it. Whatever fn
    // captures must outlive the tween, or the tween must be ended first, through its handle or its
    // owner.
    ValueTween(double from, double to, double d, std::function<void(double)> fn)
        : Tween(d, {}), from_(from), to_(to), fn_(std::move(fn)) {}

  protected:
    void Apply(double p) override {
        if (fn_) {
            // The copy keeps the function alive while it runs, even if the call leads to this
            // tween being destroyed.
            auto fn = fn_;
            fn(Snap(Lerp(from_, to_, p)));
        }
    }

  private:
    double from_, to_;
    std::function<void(double)> fn_;
};

class DelayTween : public Tween {
  public:
    // Only the timing of the base class matters here: Apply does nothing, and the completion
    // callback is the effect.
    explicit DelayTween(double d) : Tween(d, {}) { ease_ = Ease::Linear; }

  protected:
    void Apply(double) override {}
};

// Jitters around the start position along a fixed path of points whose
// distance shrinks to nothing at the end, so the node always comes home. The
// path is the same every run (no random source), which keeps tests exact.
class ShakeTween : public NodeTween {
  public:
    ShakeTween(ui::Node& n, double d, float strength, int vibrato)
        : NodeTween(n, d), strength_(strength) {
        ease_ = Ease::Linear;
        // vibrato is points per second: 10 over 0.5 s makes 5. At least 2 are kept, because the
        // first and last offsets are zero and a single segment wouldn't move at all.
        points_ = std::max(2, int(std::lround(std::max(1, vibrato) * std::max(d, 0.1))));
    }

  protected:
    void Begin() override { home_ = node_->position; }
    void Apply(double p) override {
        // With 5 points, p = 0.5 lies halfway between offsets 2 and 3. At p = 1 the cap on k gives
        // segment 4 with f = 1, which lands on offset 5, the zero one.
        double at = std::clamp(p, 0.0, 1.0) * points_;
        int k = std::min(int(at), points_ - 1);
        double f = at - k;
        ui::Vec2 a = Offset(k), b = Offset(k + 1);
        node_->position = {float(Snap(home_.x + Lerp(a.x, b.x, f))),
                           float(Snap(home_.y + Lerp(a.y, b.y, f)))};
    }

  private:
    ui::Vec2 Offset(int k) const {
        if (k <= 0 || k >= points_) return {0, 0};
        const double golden = 2.399963229728653;  // radians: spreads the directions evenly
        // Shrinks in even steps: strength 10 with 5 points gives distances 8, 6, 4 and 2 for k = 1
        // to 4.
        double amp = strength_ * (1.0 - double(k) / points_);
        return {float(amp * std::cos(k * golden)), float(amp * std::sin(k * golden))};
    }
    float strength_;
    int points_;
    ui::Vec2 home_;
};

}  // namespace

// While Step runs, new tweens wait in added_, so the list being walked neither grows nor
// reallocates under it.
TweenPtr Tweens::Register(TweenPtr t) {
    (stepping_ ? added_ : tweens_).push_back(t);
    return t;
}

TweenPtr Tweens::Move(ui::Node& n, ui::Vec2 to, double duration) {
    return Register(std::make_shared<MoveTween>(n, to, MoveTween::Both, duration));
}

TweenPtr Tweens::MoveX(ui::Node& n, float to, double duration) {
    // The 0 only fills the unused coordinate; with axis X it is never applied.
    return Register(std::make_shared<MoveTween>(n, ui::Vec2{to, 0}, MoveTween::X, duration));
}

TweenPtr Tweens::MoveY(ui::Node& n, float to, double duration) {
    return Register(std::make_shared<MoveTween>(n, ui::Vec2{0, to}, MoveTween::Y, duration));
}

TweenPtr Tweens::Scale(ui::Node& n, ui::Vec2 to, double duration) {
    return Register(std::make_shared<ScaleTween>(n, to, duration));
}

TweenPtr Tweens::Rotate(ui::Node& n, float toDegrees, double duration) {
    return Register(std::make_shared<RotateTween>(n, toDegrees, duration));
}

TweenPtr Tweens::ColorTo(ui::Node& n, ui::Color to, double duration) {
    return Register(std::make_shared<ColorTween>(n, to, duration));
}

TweenPtr Tweens::Alpha(ui::Node& n, float to, double duration) {
    return Register(std::make_shared<AlphaTween>(n, to, duration));
}

TweenPtr Tweens::Fill(ui::Image& img, float to, double duration) {
    return Register(std::make_shared<FillTween>(img, to, duration));
}

TweenPtr Tweens::Value(double from, double to, double duration,
                       std::function<void(double)> onValue) {
    return Register(std::make_shared<ValueTween>(from, to, duration, std::move(onValue)));
}

TweenPtr Tweens::Delay(double seconds) {
    return Register(std::make_shared<DelayTween>(seconds));
}

TweenPtr Tweens::Shake(ui::Node& n, double duration, float strength, int vibrato) {
    return Register(std::make_shared<ShakeTween>(n, duration, strength, vibrato));
}

SequencePtr Tweens::NewSequence() {
    // Uses plain new because the constructor is protected: Tweens is a friend, make_shared is not.
    // The sequence is registered while empty, with zero length, so fill it before the next Step,
    // which would otherwise finish it at once.
    SequencePtr s(new Sequence());
    Register(s);
    return s;
}

void Tweens::Step(double dt) {
    stepping_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenPtr t = tweens_[i];  // kept alive even if a callback drops the last other handle
        // Finished and nested tweens can remain in the list until Compact; stepping a nested one
        // here would move it twice.
        if (!t->active_ || t->nested_) continue;
        // A throwing callback ends its own tween, without completion, and the others still get
        // their step. If the callback belongs to something inside a sequence, the whole sequence
        // is killed.
        try {
            t->Step(dt);
        } catch (const std::exception& e) {
            Log("tween callback threw: {}", e.what());
            t->Kill();
        } catch (...) {
            Log("tween callback threw an unknown exception");
            t->Kill();
        }
    }
    // Must be cleared first, since Compact returns without doing anything while stepping_ is set.
    stepping_ = false;
    Compact();
    std::vector<TweenPtr> added;
    added.swap(added_);
    for (auto& t : added) {
        // A tween made during this step may already be finished or held by a sequence; the
        // sequence keeps its own pointer, so dropping it here doesn't destroy it.
        if (t->active_ && !t->nested_) tweens_.push_back(std::move(t));
    }
}

void Tweens::Compact() {
    if (stepping_) return;
    std::erase_if(tweens_, [](const TweenPtr& t) { return !t->active_ || t->nested_; });
    std::erase_if(added_, [](const TweenPtr& t) { return !t->active_ || t->nested_; });
}

void Tweens::KillMatching(const std::function<bool(Tween&)>& match, bool complete) {
    // Found first, ended after: a completion may start new tweens. Most calls
    // find nothing, so the lists are read in place rather than copied.
    std::vector<TweenPtr> hit;
    for (const auto* list : {&tweens_, &added_}) {
        for (const auto& t : *list) {
            if (!t->active_) continue;
            // A matching sequence is taken whole, without looking inside, because ending it ends
            // what it holds. Otherwise its tweens are tested one by one, and a match ends alone
            // while the sequence plays on.
            if (match(*t)) {
                hit.push_back(t);
                continue;
            }
            t->ForEachNested([&](Tween& n) {
                if (n.active_ && match(n)) hit.push_back(n.shared_from_this());
            });
        }
    }
    if (hit.empty()) return;
    // The same tween can be here twice, once from a list and once through its sequence; the second
    // Complete does nothing and the second Kill changes nothing.
    for (auto& t : hit) {
        if (complete) {
            t->Complete();
        } else {
            t->Kill();
        }
    }
    Compact();
}

void Tweens::KillOwner(const void* owner, bool complete) {
    // Tweens without an owner hold null, so a null argument would match all of them.
    if (!owner) return;
    KillMatching([owner](Tween& t) { return t.owner_ == owner; }, complete);
}

void Tweens::KillTarget(const ui::Node& n, bool complete) {
    auto life = n.Lifetime();
    KillMatching([&life](Tween& t) { return t.HasTarget(life); }, complete);
}

// Both lists count, so tweens created during the current Step are included before they first move.
size_t Tweens::Count() const {
    auto live = [](const TweenPtr& t) { return t->active_ && !t->nested_; };
    return size_t(std::count_if(tweens_.begin(), tweens_.end(), live) +
                  std::count_if(added_.begin(), added_.end(), live));
}

}  // namespace engine
