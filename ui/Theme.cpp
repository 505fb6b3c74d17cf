#include "ui/Theme.h"

namespace ui {

const Theme& theme() {
    static const Theme t;
    return t;
}

}  // namespace ui
