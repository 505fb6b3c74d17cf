#pragma once
#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/ui/Node.h"

namespace ui {

// A screen or pop-up. It builds its own subtree in its constructor, stretches
// over its parent and blocks taps to what lies below it. OnShow runs when it
// becomes active in the tree, OnHide when it stops being so. Routines and
// tweens started through the panel belong to it and end with it.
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

private:
    engine::Engine& engine_;
};

}  // namespace ui
