/*
 * Turns queued raw events into one frame's input state. The Inject calls only append to _queue;
 * BeginFrame clears the per-frame transitions and deltas, offers the events to Apply in order,
 * queues the refused ones again and derives _pointers last. Buttons and keys use three bitsets
 * each: held lasts across frames, while down and up mark changes in the current one. An event that
 * would reverse a change made in the same frame is refused, so readers get to see that change
 * first.
 */
#include "engine/input/Input.h"

#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cstdint>

namespace tilvo::engine {

namespace {
bool IsFinished(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

// One key or button going down or up; false when it must wait for the next frame.
template <std::size_t N>
bool Press(std::bitset<N>& held, std::bitset<N>& down, std::bitset<N>& up, std::size_t k, bool press) {
    if (press) {
        // A key released in this frame cannot go down again until the next, or up and down would
        // both be set. The held test below swallows repeats, so down is not set again while the
        // key stays pressed.
        if (up.test(k)) return false;
        if (held.test(k)) return true;
        held.set(k);
        down.set(k);
    } else {
        // With a press and a release queued together, the press sets down and the release waits
        // here; the next frame clears down and the release goes through.
        if (down.test(k)) return false;
        if (!held.test(k)) return true;
        held.reset(k);
        up.set(k);
    }
    return true;
}
}  // namespace

Input::Input(Scene& scene) : _scene(&scene) {
    // The hook captures this, so the destructor has to remove it before the object goes away.
    _hookId = scene.AddFrameHook(FramePhase::BeforeUpdate, [this] { BeginFrame(); });
    Services::Set<Input>(this);
}

Input::~Input() {
    _scene->RemoveFrameHook(_hookId);
    Services::Clear<Input>(this);
}

Input* Input::Current() { return Services::Get<Input>(); }

bool Input::GetMouseButtonDown(int button) const {
    // The range test comes first because bitset::test throws on an index outside the set.
    return button >= 0 && button < MouseButtonCount && _buttonsDown.test(static_cast<std::size_t>(button));
}
bool Input::GetMouseButton(int button) const {
    return button >= 0 && button < MouseButtonCount && _buttonsHeld.test(static_cast<std::size_t>(button));
}
bool Input::GetMouseButtonUp(int button) const {
    return button >= 0 && button < MouseButtonCount && _buttonsUp.test(static_cast<std::size_t>(button));
}

bool Input::GetKeyDown(KeyCode key) const { return key < KeyCode::Count && _keysDown.test(static_cast<std::size_t>(key)); }
bool Input::GetKey(KeyCode key) const { return key < KeyCode::Count && _keysHeld.test(static_cast<std::size_t>(key)); }
bool Input::GetKeyUp(KeyCode key) const { return key < KeyCode::Count && _keysUp.test(static_cast<std::size_t>(key)); }

bool Input::GetPadButtonDown(PadButton b) const { return b < PadButton::Count && _padDown.test(static_cast<std::size_t>(b)); }
bool Input::GetPadButton(PadButton b) const { return b < PadButton::Count && _padHeld.test(static_cast<std::size_t>(b)); }
bool Input::GetPadButtonUp(PadButton b) const { return b < PadButton::Count && _padUp.test(static_cast<std::size_t>(b)); }
float Input::GetPadAxis(PadAxis axis) const { return axis < PadAxis::Count ? _padAxes[static_cast<std::size_t>(axis)] : 0.0f; }

float Input::GetAxis(std::string_view name) const {
    if (name == "Mouse X") return _mouseDelta.x * MouseAxisPerPixel;
    if (name == "Mouse Y") return _mouseDelta.y * MouseAxisPerPixel;
    if (name == "Mouse ScrollWheel") return _wheel;
    // The insertion succeeds only the first time a name is seen, which limits the log to one line
    // per name.
    if (_unknownAxes.emplace(name).second) Log::ErrorText("INPUT unknown axis \"" + std::string(name) + "\"");
    return 0.0f;
}

void Input::InjectTouch(int fingerId, TouchPhase phase, Vector2 position) {
    _queue.push_back({Event::Kind::Touch, fingerId, phase, false, position, 0});
}
void Input::InjectMousePosition(Vector2 position) {
    _queue.push_back({Event::Kind::MousePosition, 0, TouchPhase::Began, false, position, 0});
}
void Input::InjectMouseButton(int button, bool down) {
    if (button < 0 || button >= MouseButtonCount) {
        Log::Warning("INPUT mouse button {0} is not tracked", button);
        return;
    }
    _queue.push_back({Event::Kind::MouseButton, button, TouchPhase::Began, down, {}, 0});
}
void Input::InjectMouseWheel(float notches) { _queue.push_back({Event::Kind::Wheel, 0, TouchPhase::Began, false, {}, notches}); }
void Input::InjectPinch(float scaleDelta) { _queue.push_back({Event::Kind::Pinch, 0, TouchPhase::Began, false, {}, scaleDelta}); }
void Input::InjectKey(KeyCode key, bool down) {
    // Filtering here lets Apply use the id as a bit index without checking it again.
    if (key <= KeyCode::None || key >= KeyCode::Count) return;
    _queue.push_back({Event::Kind::Key, static_cast<int>(key), TouchPhase::Began, down, {}, 0});
}

void Input::InjectPadButton(PadButton button, bool down) {
    if (button >= PadButton::Count) return;
    _queue.push_back({Event::Kind::PadButton, static_cast<int>(button), TouchPhase::Began, down, {}, 0});
}
void Input::InjectPadAxis(PadAxis axis, float value) {
    if (axis >= PadAxis::Count) return;
    _queue.push_back({Event::Kind::PadAxis, static_cast<int>(axis), TouchPhase::Began, false, {}, std::clamp(value, -1.0f, 1.0f)});
}

Touch* Input::FindTouch(int fingerId) {
    const auto it = std::find_if(_touches.begin(), _touches.end(), [fingerId](const Touch& t) { return t.fingerId == fingerId; });
    // Points into _touches, so it is valid only until that vector grows or shrinks.
    return it == _touches.end() ? nullptr : &*it;
}

void Input::BeginFrame() {
    // A finished touch stays listed through the frame in which it ended and is dropped here,
    // before new events, so its finger id can begin again.
    std::erase_if(_touches, [](const Touch& t) { return IsFinished(t.phase); });
    for (Touch& t : _touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    // The held sets, _mousePosition and _padAxes are not reset: they carry over until an event
    // changes them.
    _mouseDelta = {0, 0};
    _buttonsDown.reset();
    _buttonsUp.reset();
    _keysDown.reset();
    _keysUp.reset();
    _padDown.reset();
    _padUp.reset();
    _wheel = 0;
    _pinch = 0;

    // An event that would undo what its finger, button or key did earlier in this frame waits
    // for the next frame, and so does everything after it on the same channel.
    std::vector<Event> events = std::move(_queue);
    // A moved-from vector has unspecified contents, and refused events are about to be pushed
    // here.
    _queue.clear();
    std::vector<std::int64_t> blocked;
    for (const Event& e : events) {
        // Kind in the high half, id in the low half: MouseButton is kind 2, so button 1 gives
        // 0x200000001. Going through uint32_t stops a negative id from overwriting the kind.
        const std::int64_t channel = (static_cast<std::int64_t>(e.kind) << 32) | static_cast<std::uint32_t>(e.id);
        const bool isBlocked = std::find(blocked.begin(), blocked.end(), channel) != blocked.end();
        // Once an event is refused, later ones on its channel are queued without being tried,
        // which keeps their order. Press, release, press of one key in one batch reads as down,
        // up, down over three frames.
        if (isBlocked || !Apply(e)) {
            if (!isBlocked) blocked.push_back(channel);
            _queue.push_back(e);
        }
    }
    BuildPointers();
}

bool Input::Apply(const Event& e) {
    switch (e.kind) {
    case Event::Kind::Touch: {
        Touch* touch = FindTouch(e.id);
        switch (e.phase) {
        case TouchPhase::Began:
            if (!touch) {
                _touches.push_back({e.id, e.position, {0, 0}, TouchPhase::Began});
                return true;
            }
            if (IsFinished(touch->phase)) return false;  // a new press of a finger lifted this frame
            [[fallthrough]];                             // a second Began for a finger that is down: a move
        case TouchPhase::Moved:
            if (!touch) return true;
            if (IsFinished(touch->phase)) return false;
            // A touch that began this frame stays Began with a zero delta and only its position
            // follows. Otherwise moves add up: x going 10, 13, 18 gives a delta of 8.
            if (touch->phase != TouchPhase::Began) {
                touch->deltaPosition += e.position - touch->position;
                touch->phase = TouchPhase::Moved;
            }
            touch->position = e.position;
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            // The end of an unknown or already finished finger counts as handled; refusing it
            // would keep it in the queue for nothing.
            if (!touch || IsFinished(touch->phase)) return true;
            if (touch->phase == TouchPhase::Began) return false;  // keep the press visible for a frame
            touch->deltaPosition += e.position - touch->position;
            touch->position = e.position;
            touch->phase = e.phase;
            return true;
        case TouchPhase::Stationary: return true;
        }
        return true;
    }
    case Event::Kind::MousePosition:
        _mouseDelta += e.position - _mousePosition;
        _mousePosition = e.position;
        _mouseSeen = true;
        return true;
    case Event::Kind::MouseButton: {
        const auto b = static_cast<std::size_t>(e.id);
        if (e.down) {
            // Same rules as Press: an opposite change in this frame waits, a repeat is ignored.
            if (_buttonsUp.test(b)) return false;
            if (_buttonsHeld.test(b)) return true;
            _buttonsHeld.set(b);
            _buttonsDown.set(b);
        } else {
            if (_buttonsDown.test(b)) return false;
            if (!_buttonsHeld.test(b)) return true;
            _buttonsHeld.reset(b);
            _buttonsUp.set(b);
        }
        return true;
    }
    case Event::Kind::Wheel: _wheel += e.amount; return true;
    case Event::Kind::Pinch: _pinch += e.amount; return true;
    case Event::Kind::Key: return Press(_keysHeld, _keysDown, _keysUp, static_cast<std::size_t>(e.id), e.down);
    case Event::Kind::PadButton: return Press(_padHeld, _padDown, _padUp, static_cast<std::size_t>(e.id), e.down);
    // An axis is overwritten, not summed, so the last value in the queue wins.
    case Event::Kind::PadAxis: _padAxes[static_cast<std::size_t>(e.id)] = e.amount; return true;
    }
    return true;
}

void Input::BuildPointers() {
    _pointers.clear();
    if (!_touches.empty()) {
        // Any finger, even one that ended this frame, hides the mouse.
        _pointers = _touches;
        return;
    }
    // Down is tested before held because a press sets both; testing held first would hide Began.
    if (_buttonsDown.test(0)) {
        _pointers.push_back({MouseTouchId, _mousePosition, {0, 0}, TouchPhase::Began});
    } else if (_buttonsUp.test(0)) {
        _pointers.push_back({MouseTouchId, _mousePosition, _mouseDelta, TouchPhase::Ended});
    } else if (_buttonsHeld.test(0)) {
        const bool moved = _mouseDelta != Vector2(0, 0);
        _pointers.push_back({MouseTouchId, _mousePosition, _mouseDelta, moved ? TouchPhase::Moved : TouchPhase::Stationary});
    }
}

void Input::Clear() {
    _queue.clear();
    _touches.clear();
    _pointers.clear();
    _mouseDelta = {0, 0};
    // Held bits go without setting up, so no release is reported, and a release arriving later is
    // ignored because nothing is held. The mouse position and _mouseSeen survive.
    _buttonsHeld.reset();
    _buttonsDown.reset();
    _buttonsUp.reset();
    _keysHeld.reset();
    _keysDown.reset();
    _keysUp.reset();
    _padHeld.reset();
    _padDown.reset();
    _padUp.reset();
    for (float& axis : _padAxes) axis = 0;
    _wheel = 0;
    _pinch = 0;
}

}  // namespace tilvo::engine
