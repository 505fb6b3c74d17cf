/*
 * Uses the panel's address as the owner key for its routines, tweens and hooks, so that the
 * destructor can have the engine drop all three while engine_ is still alive.
 */
#include "engine/ui/Panel.h"

namespace ui {

Panel::Panel(std::string name, engine::Engine& engine) : Node(std::move(name)), engine_(engine) {
    stretch = true;
    raycastTarget = true;
}

Panel::~Panel() {
    CancelRoutines();
    KillTweens(false);
    engine_.RemoveHooks(this);
}

engine::Routines::Handle Panel::After(double seconds, std::function<void()> fn) {
    return engine_.routines().After(seconds, std::move(fn), this, Lifetime());
}

void Panel::CancelRoutines() {
    engine_.routines().CancelOwner(this);
}

void Panel::KillTweens(bool complete) {
    engine_.tweens().KillOwner(this, complete);
}

}  // namespace ui
