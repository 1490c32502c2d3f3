/*
 * Calls `arrange` only when the height-over-width test differs from the remembered answer; a
 * square screen counts as landscape.
 */
#include "app/OrientationLayout.h"

#include "engine/core/Screen.h"

namespace tilvo {

bool OrientationLayout::IsPortrait() { return engine::Screen::Height() > engine::Screen::Width(); }

void OrientationLayout::Apply() {
    if (!arrange) return;
    const bool portrait = IsPortrait();
    if (_portrait == portrait) return;
    _portrait = portrait;
    arrange(portrait);
}

}  // namespace tilvo
