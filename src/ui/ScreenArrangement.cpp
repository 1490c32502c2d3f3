/*
 * Turns the area's pixel size into interface units and hands it to `arrange`; Follow() skips a
 * size that is unknown or unchanged, Apply() does not.
 */
#include "ui/ScreenArrangement.h"

#include "engine/scene/RectTransform.h"
#include "engine/ui/InterfaceRect.h"

namespace tilvo {

engine::Vector2 ScreenArrangement::Units() const {
    if (!area) return {0, 0};
    const engine::InterfaceRect rect = engine::InterfaceRect::Of(*area);
    if (rect.scale.x <= 0 || rect.scale.y <= 0) return {0, 0};
    return {rect.screen.Size.x / rect.scale.x, rect.screen.Size.y / rect.scale.y};
}

void ScreenArrangement::Apply() {
    // Stored before the callback, so IsLandscape() already answers for the new size inside
    // `arrange`.
    _applied = Units();
    if (arrange) arrange(_applied);
}

void ScreenArrangement::Follow() {
    const engine::Vector2 units = Units();
    if (units.x <= 0 || units.y <= 0 || units == _applied) return;
    Apply();
}

}  // namespace tilvo
