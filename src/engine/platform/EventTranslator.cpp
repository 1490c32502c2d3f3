/*
 * Turns SDL events into the engine's own InputEvents. Translate() takes one SDL event and appends
 * at most one InputEvent to the caller's list; anything it has no use for appends nothing. Mouse
 * and finger positions come out in drawable pixels with y growing upwards, worked out from the
 * sizes last given to SetSizes(), which Translate() does not update itself. Touches also depend on
 * state kept between calls: a finger gets a small number when it goes down and keeps it until it
 * lifts, so events must be passed in the order they happened.
 */
#include "engine/platform/EventTranslator.h"

#include "engine/input/GamePad.h"

#include <SDL.h>

#include <algorithm>

namespace tilvo::engine {

namespace {
constexpr float PinchPerNotch = 0.1f;  // a Ctrl + wheel notch magnifies by 10 %

// Maps by name, so the two enums need not share an order. -1 means the button has no counterpart,
// and Translate() drops it.
int PadButtonOf(std::uint8_t button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return static_cast<int>(PadButton::A);
    case SDL_CONTROLLER_BUTTON_B: return static_cast<int>(PadButton::B);
    case SDL_CONTROLLER_BUTTON_X: return static_cast<int>(PadButton::X);
    case SDL_CONTROLLER_BUTTON_Y: return static_cast<int>(PadButton::Y);
    case SDL_CONTROLLER_BUTTON_BACK: return static_cast<int>(PadButton::Back);
    case SDL_CONTROLLER_BUTTON_GUIDE: return static_cast<int>(PadButton::Guide);
    case SDL_CONTROLLER_BUTTON_START: return static_cast<int>(PadButton::Start);
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return static_cast<int>(PadButton::LeftStick);
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return static_cast<int>(PadButton::RightStick);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return static_cast<int>(PadButton::LeftShoulder);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return static_cast<int>(PadButton::RightShoulder);
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return static_cast<int>(PadButton::DPadUp);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return static_cast<int>(PadButton::DPadDown);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return static_cast<int>(PadButton::DPadLeft);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return static_cast<int>(PadButton::DPadRight);
    default: return -1;
    }
}
}  // namespace

void EventTranslator::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    // At least 1 each, because FromWindow() divides by the window's size.
    _windowWidth = std::max(1, windowWidth);
    _windowHeight = std::max(1, windowHeight);
    _drawableWidth = std::max(1, drawableWidth);
    _drawableHeight = std::max(1, drawableHeight);
}

Vector2 EventTranslator::FromWindow(int x, int y) const {
    // Window units and drawable pixels differ on high-density screens. With an 800x600 window and
    // a 1600x1200 drawable, both scales are 2, and (100, 50) becomes (200, 1200 - 100) = (200,
    // 1100).
    const float sx = static_cast<float>(_drawableWidth) / static_cast<float>(_windowWidth);
    const float sy = static_cast<float>(_drawableHeight) / static_cast<float>(_windowHeight);
    return {static_cast<float>(x) * sx, static_cast<float>(_drawableHeight) - static_cast<float>(y) * sy};
}

Vector2 EventTranslator::FromNormalised(float x, float y) const {
    // SDL gives fingers as fractions from the top left, so the window's size plays no part. On a
    // 1600x1200 drawable, (0.25, 0.25) becomes (400, 900).
    return {x * static_cast<float>(_drawableWidth), (1.0f - y) * static_cast<float>(_drawableHeight)};
}

int EventTranslator::FingerId(std::int64_t finger) {
    const auto it = _fingers.find(finger);
    if (it != _fingers.end()) return it->second;
    // Numbers count up from 0 and are not reused while any finger is down: if finger 0 lifts while
    // 1 stays, the next one is 2. Translate() restarts the count when the last finger lifts.
    const int id = _nextFinger++;
    _fingers.emplace(finger, id);
    return id;
}

void EventTranslator::Translate(const SDL_Event& event, std::vector<InputEvent>& out) {
    using Kind = InputEvent::Kind;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touch screens also synthesise mouse events; the finger events already carry them.
        if (event.button.which == SDL_TOUCH_MOUSEID) return;
        // Left is 0, right 1 and middle 2; further buttons, such as the side ones, are dropped.
        const int button = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE                                     ? 2
                                                                                                            : -1;
        if (button < 0) return;
        out.push_back({event.type == SDL_MOUSEBUTTONDOWN ? Kind::MouseButtonDown : Kind::MouseButtonUp, button,
                       FromWindow(event.button.x, event.button.y), 0, {}});
        return;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) return;
        out.push_back({Kind::MouseMoved, 0, FromWindow(event.motion.x, event.motion.y), 0, {}});
        return;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, so it is turned back to give one meaning on
        // every system. preciseY keeps the fractions that smooth scrolling sends.
        const float y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY : event.wheel.preciseY;
        // A purely sideways scroll ends here.
        if (y == 0.0f) return;
        // Trackpads send their pinch as Ctrl + wheel; a plain wheel is the zoom wheel.
        if (SDL_GetModState() & KMOD_CTRL) {
            // Three notches up give 0.3, two down give -0.2.
            out.push_back({Kind::Pinch, 0, {}, y * PinchPerNotch, {}});
        } else {
            out.push_back({Kind::Wheel, 0, {}, y, {}});
        }
        return;
    }
    case SDL_FINGERDOWN:
        out.push_back({Kind::TouchBegan, FingerId(event.tfinger.fingerId), FromNormalised(event.tfinger.x, event.tfinger.y), 0, {}});
        return;
    case SDL_FINGERMOTION:
        // Without this check FingerId() would number a finger that never went down, and a move
        // would arrive with no beginning.
        if (!_fingers.contains(event.tfinger.fingerId)) return;
        out.push_back({Kind::TouchMoved, FingerId(event.tfinger.fingerId), FromNormalised(event.tfinger.x, event.tfinger.y), 0, {}});
        return;
    case SDL_FINGERUP: {
        const auto it = _fingers.find(event.tfinger.fingerId);
        if (it == _fingers.end()) return;
        // Must come before the erase, which invalidates `it`.
        out.push_back({Kind::TouchEnded, it->second, FromNormalised(event.tfinger.x, event.tfinger.y), 0, {}});
        _fingers.erase(it);
        if (_fingers.empty()) _nextFinger = 0;
        return;
    }
    case SDL_MULTIGESTURE:
        // Two fingers already arrive as two touches; the pinch recogniser measures them itself,
        // so the summary would count the same pinch twice.
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A held key gives a single KeyDown, not one for each automatic repeat.
        if (event.key.repeat) return;
        std::string name = KeyName(event.key.keysym.sym);
        if (name.empty()) return;
        // Alt+Enter is the desktop's fullscreen chord, not an Enter for the interface.
        if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) name = FullscreenChord;
        out.push_back({event.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp, 0, {0, 0}, 0, std::move(name)});
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int button = PadButtonOf(event.cbutton.button);
        if (button < 0) return;
        out.push_back({event.type == SDL_CONTROLLERBUTTONDOWN ? Kind::PadButtonDown : Kind::PadButtonUp, button, {}, 0, {}});
        return;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // The axis runs from -32768 to 32767, so the lowest value would come out just below -1
        // without the clamp.
        const float raw = std::clamp(static_cast<float>(event.caxis.value) / 32767.0f, -1.0f, 1.0f);
        // Only a starting value: each known axis replaces it, and the default case returns before
        // it could be sent.
        PadAxis axis = PadAxis::Count;
        float value = raw;
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: axis = PadAxis::LeftX; break;
        case SDL_CONTROLLER_AXIS_LEFTY: axis = PadAxis::LeftY, value = -raw; break;  // SDL's y grows downwards
        case SDL_CONTROLLER_AXIS_RIGHTX: axis = PadAxis::RightX; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: axis = PadAxis::RightY, value = -raw; break;
        // Triggers rest at 0 and have no negative side, so anything below is cut off.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: axis = PadAxis::LeftTrigger, value = std::max(0.0f, raw); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: axis = PadAxis::RightTrigger, value = std::max(0.0f, raw); break;
        default: return;
        }
        out.push_back({Kind::PadAxis, static_cast<int>(axis), {}, value, {}});
        return;
    }
    // For this event `which` is SDL's device index, not the instance id that button and axis
    // events carry.
    case SDL_CONTROLLERDEVICEADDED: out.push_back({Kind::PadAdded, event.cdevice.which, {}, 0, {}}); return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({Kind::FocusGained, 0, {}, 0, {}}); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({Kind::FocusLost, 0, {}, 0, {}}); return;
        // Minimising and restoring a window share Paused and Resumed with the mobile background
        // and foreground events below, so a listener handles both alike.
        case SDL_WINDOWEVENT_MINIMIZED: out.push_back({Kind::Paused, 0, {}, 0, {}}); return;
        case SDL_WINDOWEVENT_RESTORED: out.push_back({Kind::Resumed, 0, {}, 0, {}}); return;
        case SDL_WINDOWEVENT_EXPOSED: out.push_back({Kind::Exposed, 0, {}, 0, {}}); return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The position field carries the new size in window units, neither scaled nor flipped.
            // SDL sends this event for changes made by the user and by the program alike.
            out.push_back({Kind::Resized, 0, {static_cast<float>(event.window.data1), static_cast<float>(event.window.data2)}, 0, {}});
            return;
        default: return;
        }
    case SDL_APP_WILLENTERBACKGROUND: out.push_back({Kind::Paused, 0, {}, 0, {}}); return;
    case SDL_APP_DIDENTERFOREGROUND: out.push_back({Kind::Resumed, 0, {}, 0, {}}); return;
    case SDL_QUIT:
    case SDL_APP_TERMINATING: out.push_back({Kind::Quit, 0, {}, 0, {}}); return;
    default: return;
    }
}

// Names follow the keyboard layout, since SDL key codes stand for the character and not the key's
// place. Letters, digits and F1 to F12 each have consecutive codes, so an offset is enough: SDLK_c
// is 2 past SDLK_a and gives "C", SDLK_7 gives "Alpha7", SDLK_F5 gives "F5".
std::string EventTranslator::KeyName(std::int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return "Alpha" + std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(key - SDLK_F1 + 1);
    switch (key) {
    case SDLK_SPACE: return "Space";
    case SDLK_BACKQUOTE: return "BackQuote";
    case SDLK_RETURN: return "Return";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_TAB: return "Tab";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_LEFT: return "LeftArrow";
    case SDLK_RIGHT: return "RightArrow";
    case SDLK_UP: return "UpArrow";
    case SDLK_DOWN: return "DownArrow";
    case SDLK_LSHIFT: return "LeftShift";
    case SDLK_RSHIFT: return "RightShift";
    case SDLK_LCTRL: return "LeftControl";
    case SDLK_RCTRL: return "RightControl";
    case SDLK_PAGEUP: return "PageUp";
    case SDLK_PAGEDOWN: return "PageDown";
    case SDLK_HOME: return "Home";
    case SDLK_END: return "End";
    // Plus and equals share a key on many layouts, so pressing it without Shift counts as Plus
    // too.
    case SDLK_PLUS: case SDLK_EQUALS: case SDLK_KP_PLUS: return "Plus";
    case SDLK_MINUS: case SDLK_KP_MINUS: return "Minus";
    // An empty name tells Translate() to drop the key.
    default: return {};
    }
}

}  // namespace tilvo::engine
