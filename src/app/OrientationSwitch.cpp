/*
 * An empty `_portrait` never equals a bool, so the first Apply with `arrange` set arranges; later
 * ones need a flip.
 */
#include "app/OrientationSwitch.h"

#include "engine/core/Screen.h"

namespace tilvo {

bool OrientationSwitch::IsPortrait() { return engine::Screen::Height() > engine::Screen::Width(); }

void OrientationSwitch::Apply() {
    if (!arrange) return;
    const bool portrait = IsPortrait();
    if (_portrait == portrait) return;
    _portrait = portrait;
    arrange(portrait);
}

}  // namespace tilvo
