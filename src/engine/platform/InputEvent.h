// What the window layer reports, already in engine terms: mouse and fingers in drawable pixels
// with the origin at the bottom left, wheel notches, pinch steps, keys by name, app lifecycle.
#pragma once

#include "engine/scene/MathTypes.h"

#include <string>

namespace tilvo::engine {

struct InputEvent {
    enum class Kind {
        MouseMoved,
        MouseButtonDown,  // touchId: 0 left, 1 right, 2 middle
        MouseButtonUp,
        TouchBegan,  // a finger; touchId from 0, stable while it is down
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        Wheel,  // delta in notches, > 0 away from the user (zoom in)
        Pinch,  // trackpad magnify (Ctrl + wheel): relative change of scale, > 0 larger
        KeyDown,
        KeyUp,
        PadButtonDown,  // a game controller button; touchId: PadButton
        PadButtonUp,
        PadAxis,        // touchId: PadAxis; delta: -1..1 (y up), triggers 0..1
        PadAdded,       // a game controller was plugged in; touchId: its SDL joystick index
        FocusGained,
        FocusLost,
        Paused,   // minimised or sent to the background
        Resumed,
        Resized,  // the drawable size changed; Position holds the new size
        Exposed,  // the window system lost what the window showed: draw it again
        Quit,
    };

    Kind kind = Kind::Quit;
    int touchId = 0;         // finger id or mouse button
    Vector2 position{0, 0};  // mouse and fingers: where, in pixels
    float delta = 0.0f;      // wheel notches or pinch scale change
    std::string key;         // key events: "A", "Space", "Escape", "F12", "Left", ...

    bool operator==(const InputEvent&) const = default;
};

}  // namespace tilvo::engine
