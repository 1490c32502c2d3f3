// What the pointer router tells an interface target about one pointer (a finger or the mouse).
// Positions are screen pixels, origin bottom-left, y up.
#pragma once

#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

struct PointerEventData {
    int pointerId = 0;              // Touch::fingerId; Input::MouseTouchId for the mouse
    Vector2 position{0, 0};         // now
    Vector2 delta{0, 0};            // since the previous frame
    Vector2 pressPosition{0, 0};    // where it went down
    Vector2 scrollDelta{0, 0};      // wheel notches (y > 0: away from the user)
    bool dragging = false;          // moved past the drag threshold since it went down
};

}  // namespace tilvo::engine
