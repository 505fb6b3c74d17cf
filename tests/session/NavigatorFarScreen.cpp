// A screen whose type the navigator tests know only by a forward declaration:
// it is complete and registered here, in another translation unit, as a real
// screen is in its own files and the client's registration line.
#include "engine/Engine.h"
#include "engine/ui/Panel.h"
#include "session/Navigator.h"

class FarScreen : public ui::Panel {
  public:
    explicit FarScreen(engine::Engine& engine) : ui::Panel("farScreen", engine) {}
};

ui::Panel& BuildFarScreen(engine::Engine& engine, Navigator& navigator) {
    auto& screen = engine.canvas().Add<FarScreen>(engine);
    screen.SetActive(false);
    navigator.Register(screen);
    return screen;
}
