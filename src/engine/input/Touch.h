// One finger on the screen during one frame.
#pragma once

#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

enum class TouchPhase {
    Began,       // went down this frame
    Moved,       // moved since the previous frame
    Stationary,  // down, did not move
    Ended,       // lifted this frame (gone next frame)
    Canceled,    // taken away by the system this frame (gone next frame)
};

struct Touch {
    int fingerId = 0;            // stable while the finger is down; Input::MouseTouchId for the mouse
    Vector2 position{0, 0};      // pixels, origin bottom-left, y up
    Vector2 deltaPosition{0, 0};  // pixels moved since the previous frame
    TouchPhase phase = TouchPhase::Began;

    bool operator==(const Touch&) const = default;
};

}  // namespace tilvo::engine
