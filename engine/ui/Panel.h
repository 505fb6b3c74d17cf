#pragma once
#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/ui/Node.h"

namespace ui {

// A screen or pop-up. It builds its own subtree in its constructor, stretches
// over its parent and blocks taps to what lies below it. OnShow runs when it
// becomes active in the tree, OnHide when it stops being so. Routines and
// tweens started through the panel belong to it and end with it: After() owns
// its routines by the panel, and a tween joins the panel with SetOwner(this)
// (or Own). The destructor also removes the engine hooks the panel added with
// itself as owner, so a panel must not outlive its engine (the engine destroys
// its canvas, and with it every screen on it, first thing when it goes).
class Panel : public Node {
  public:
    Panel(std::string name, engine::Engine& engine);
    ~Panel() override;
    Kind kind() const override { return Kind::Panel; }

    virtual void OnShow() {}
    virtual void OnHide() {}
    void OnEnable() final { OnShow(); }
    void OnDisable() final { OnHide(); }

    engine::Engine& engine() const { return engine_; }
    // Routines and tweens owned by this panel.
    engine::Routines::Handle After(double seconds, std::function<void()> fn);
    void CancelRoutines();
    void KillTweens(bool complete = false);
    // Makes the panel the tween's owner, so that it ends with the panel.
    engine::TweenPtr Own(engine::TweenPtr t) {
        if (t) t->SetOwner(this);
        return t;
    }
    engine::TweenRef Own(const engine::TweenRef& t) { return t ? t->SetOwner(this) : t; }
    engine::Tween* Own(engine::Tween* t) {
        if (t) t->SetOwner(this);
        return t;
    }

  private:
    engine::Engine& engine_;
};

}  // namespace ui
