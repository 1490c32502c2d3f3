/*
 * Routes each translated input event to the matching Inject call on Input, reading the shared
 * integer field as a touch, button or axis number according to the event's kind. It keeps no
 * state, so events must be delivered in the order they happened.
 */
#include "engine/platform/InputBridge.h"

#include "engine/input/Input.h"

namespace tilvo::engine {

void DeliverInput(const InputEvent& e, Input& input) {
    using Kind = InputEvent::Kind;
    switch (e.kind) {
    case Kind::MouseMoved: input.InjectMousePosition(e.position); return;
    case Kind::MouseButtonDown:
    case Kind::MouseButtonUp:
        // The position goes in before the button, so the press or release is applied with the
        // pointer already where it happened.
        input.InjectMousePosition(e.position);
        input.InjectMouseButton(e.touchId, e.kind == Kind::MouseButtonDown);
        return;
    case Kind::TouchBegan: input.InjectTouch(e.touchId, TouchPhase::Began, e.position); return;
    case Kind::TouchMoved: input.InjectTouch(e.touchId, TouchPhase::Moved, e.position); return;
    case Kind::TouchEnded: input.InjectTouch(e.touchId, TouchPhase::Ended, e.position); return;
    case Kind::TouchCancelled: input.InjectTouch(e.touchId, TouchPhase::Canceled, e.position); return;
    case Kind::Wheel: input.InjectMouseWheel(e.delta); return;
    case Kind::Pinch: input.InjectPinch(e.delta); return;
    case Kind::KeyDown:
    case Kind::KeyUp:
        // Names without a key code map to None and are ignored.
        if (const KeyCode key = KeyCodeFromName(e.key); key != KeyCode::None) input.InjectKey(key, e.kind == Kind::KeyDown);
        return;
    case Kind::PadButtonDown:
    case Kind::PadButtonUp:
        // The number is checked before the cast, so Count itself and negative values do not reach
        // Input as a button.
        if (e.touchId >= 0 && e.touchId < static_cast<int>(PadButton::Count))
            input.InjectPadButton(static_cast<PadButton>(e.touchId), e.kind == Kind::PadButtonDown);
        return;
    case Kind::PadAxis:
        if (e.touchId >= 0 && e.touchId < static_cast<int>(PadAxis::Count)) input.InjectPadAxis(static_cast<PadAxis>(e.touchId), e.delta);
        return;
    case Kind::FocusLost: input.Clear(); return;  // keys held while the window lost focus never come up
    // Window and lifecycle kinds such as Resized, Paused and Quit carry no input state to inject.
    default: return;
    }
}

}  // namespace tilvo::engine
