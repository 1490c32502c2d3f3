// What the window layer reports, already in engine terms: touches in drawable pixels with the
// origin at the bottom left, keys by name, zoom steps, and app lifecycle changes.
#pragma once

#include "engine/scene/MathTypes.h"

#include <string>

namespace tilvo::engine {

struct InputEvent {
    enum class Kind {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        Zoom,  // wheel, trackpad pinch or a two-finger pinch: Delta > 0 zooms in
        KeyDown,
        KeyUp,
        FocusGained,
        FocusLost,
        Paused,   // minimised or sent to the background
        Resumed,
        Resized,  // the drawable size changed; Position holds the new size
        Quit,
    };

    Kind kind = Kind::Quit;
    int touchId = 0;        // 0 is the mouse; fingers count from 1
    Vector2 position{0, 0};  // touches and zoom: where, in pixels
    float delta = 0.0f;      // zoom amount
    std::string key;         // key events: "A", "Space", "Escape", "F12", "Left", ...

    bool operator==(const InputEvent&) const = default;
};

}  // namespace tilvo::engine
