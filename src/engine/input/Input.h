// Input state of one frame: touches, mouse, wheel, trackpad pinch and keys. The state is
// stable for the whole frame; it changes only in the scene's BeforeUpdate hook.
//
// Injection (the window layer, tests): the Inject* calls queue raw events at any time; the
// next frame's hook applies them in the order pushed. Conventions for the injector:
//   - positions are drawable pixels with the origin at the bottom left, y up (Camera's screen points);
//   - fingers go through InjectTouch (ids >= 0, stable while down; Stationary is derived);
//     the mouse goes through InjectMousePosition/InjectMouseButton, not as a touch:
//     Pointers() lends the left button to gestures and the interface as one finger;
//   - the wheel in notches (> 0 away from the user: zoom in); a trackpad magnify as the
//     relative change of scale (0.1 = 10 % larger, < 0 smaller);
//   - keys by KeyCode (KeyCodeFromName maps the window layer's key names);
//   - game controller buttons by PadButton, axes by PadAxis (-1..1, y up; triggers 0..1). All
//     pads count as one: players use one at a time.
// A press and release within one frame still reads as down in that frame and up in the next,
// so quick taps and clicks are never lost.
//
// One Input per scene; create it before GestureSystem so its hook runs first.
#pragma once

#include "engine/input/GamePad.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/scene/MathTypes.h"

#include <bitset>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tilvo::engine {

class Scene;

class Input {
public:
    static constexpr int MouseTouchId = -1;      // the finger id of the mouse in Pointers()
    static constexpr int MouseButtonCount = 3;   // 0 left, 1 right, 2 middle
    static constexpr float MouseAxisPerPixel = 0.1f;  // "Mouse X"/"Mouse Y" per pixel moved

    explicit Input(Scene& scene);  // registers the BeforeUpdate hook and Services; the scene outlives it
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    static Input* Current();  // the registered instance, or null

    // ---- Reading (during a frame) ----
    std::span<const Touch> Touches() const { return _touches; }  // real fingers only
    int TouchCount() const { return static_cast<int>(_touches.size()); }
    const Touch& GetTouch(int index) const { return _touches.at(static_cast<std::size_t>(index)); }
    std::span<const Touch> Pointers() const { return _pointers; }  // Touches(), or the left mouse button as MouseTouchId when no finger is down

    Vector2 MousePosition() const { return _mousePosition; }  // pixels
    bool MouseSeen() const { return _mouseSeen; }  // a mouse has reported a position (never on a phone)
    bool GetMouseButtonDown(int button) const;  // pressed this frame
    bool GetMouseButton(int button) const;      // held (including the frame it was pressed)
    bool GetMouseButtonUp(int button) const;    // released this frame
    float MouseScrollDelta() const { return _wheel; }  // wheel notches this frame
    float PinchDelta() const { return _pinch; }        // trackpad magnify this frame (relative)

    // "Mouse X", "Mouse Y": mouse movement this frame × MouseAxisPerPixel (y up);
    // "Mouse ScrollWheel": wheel notches. Unknown names read 0 and log an error once.
    float GetAxis(std::string_view name) const;

    bool GetKeyDown(KeyCode key) const;  // went down this frame
    bool GetKey(KeyCode key) const;      // held (including the frame it went down)
    bool GetKeyUp(KeyCode key) const;    // released this frame

    bool GetPadButtonDown(PadButton button) const;  // went down this frame
    bool GetPadButton(PadButton button) const;      // held
    bool GetPadButtonUp(PadButton button) const;    // released this frame
    float GetPadAxis(PadAxis axis) const;           // the last reported position

    // ---- Injection (queued until the next frame) ----
    void InjectTouch(int fingerId, TouchPhase phase, Vector2 position);  // Began, Moved, Ended or Canceled
    void InjectMousePosition(Vector2 position);
    void InjectMouseButton(int button, bool down);  // at the last injected mouse position
    void InjectMouseWheel(float notches);
    void InjectPinch(float scaleDelta);
    void InjectKey(KeyCode key, bool down);
    void InjectPadButton(PadButton button, bool down);
    void InjectPadAxis(PadAxis axis, float value);  // clamped to -1..1

    void BeginFrame();  // applies the queue; the hook calls it once per frame
    void Clear();       // forgets held keys, buttons, touches and queued events (e.g. on focus loss)

private:
    struct Event {
        enum class Kind { Touch, MousePosition, MouseButton, Wheel, Pinch, Key, PadButton, PadAxis } kind;
        int id = 0;  // finger, button or key code
        TouchPhase phase = TouchPhase::Began;
        bool down = false;
        Vector2 position{0, 0};
        float amount = 0;
    };
    bool Apply(const Event& event);  // false: it must wait for the next frame
    void BuildPointers();
    Touch* FindTouch(int fingerId);

    Scene* _scene;
    int _hookId = 0;
    std::vector<Event> _queue;
    std::vector<Touch> _touches;
    std::vector<Touch> _pointers;
    Vector2 _mousePosition{0, 0};
    bool _mouseSeen = false;
    Vector2 _mouseDelta{0, 0};
    std::bitset<MouseButtonCount> _buttonsHeld, _buttonsDown, _buttonsUp;
    float _wheel = 0;
    float _pinch = 0;
    static constexpr std::size_t KeyCount = static_cast<std::size_t>(KeyCode::Count);
    std::bitset<KeyCount> _keysHeld, _keysDown, _keysUp;
    static constexpr std::size_t PadButtonCount = static_cast<std::size_t>(PadButton::Count);
    std::bitset<PadButtonCount> _padHeld, _padDown, _padUp;
    float _padAxes[static_cast<std::size_t>(PadAxis::Count)] = {};
    mutable std::unordered_set<std::string> _unknownAxes;
};

}  // namespace tilvo::engine
