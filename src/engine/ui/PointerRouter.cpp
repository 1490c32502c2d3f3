/*
 * Turns the frame's touches and mouse state into press, drag, click, scroll and hover calls on
 * interface targets. Down chooses a press and a drag target once; Move and Up keep talking to
 * those two, whatever the pointer passes over later. Callbacks may destroy objects, so targets are
 * stored between frames as handles and looked up before use. Update deals with the pointers first,
 * then the wheel, then hovering.
 */
#include "engine/ui/PointerRouter.h"

#include "engine/core/Services.h"
#include "engine/events/EventSystem.h"
#include "engine/gestures/DeviceInfo.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ScrollView.h"

#include <vector>

namespace tilvo::engine {

PointerRouter::PointerRouter(Scene& scene, Input& input, GestureSystem* gestures)
    : _scene(&scene), _input(&input), _gestures(gestures), _guard(std::make_unique<InterfaceTouchGuard>()) {
    _hookId = scene.AddFrameHook(FramePhase::BeforeUpdate, [this] { Update(); });
    if (_gestures) _gestures->Register(*_guard);
    Services::Set<PointerRouter>(this);
}

PointerRouter::~PointerRouter() {
    Services::Clear<PointerRouter>(this);
    // The gesture system was given a reference to the guard, so it must let go before the guard is
    // destroyed with this router. That also means the system, if there is one, has to outlive the
    // router.
    if (_gestures) _gestures->Unregister(*_guard);
    _scene->RemoveFrameHook(_hookId);
}

PointerRouter* PointerRouter::Current() { return Services::Get<PointerRouter>(); }

// Climbs from the object to the root and stops at the first enabled target that wants the event.
// If a group makes that target non-interactable the answer is null, not the next parent, so a
// disabled button swallows its press instead of handing it upwards.
PointerTarget* PointerRouter::FindTarget(GameObject* object, const std::function<bool(const PointerTarget&)>& wants) {
    for (GameObject* o = object; o; o = o->Parent()) {
        for (const auto& component : o->Components()) {
            auto* target = dynamic_cast<PointerTarget*>(component.get());
            if (!target || !target->IsActiveAndEnabled() || !wants(*target)) continue;
            return CanvasGroup::IsInteractable(*o) ? target : nullptr;
        }
    }
    return nullptr;
}

GameObject* PointerRouter::TopmostAt(Vector2 screenPosition) const {
    const EventSystem* events = EventSystem::Current();
    if (!events) return nullptr;
    std::vector<RaycastResult> results;
    events->RaycastAll(screenPosition, results);
    // Hits that a scroll view has clipped away are passed over, so whatever lies beneath them gets
    // the pointer.
    for (const RaycastResult& result : results)
        if (GameObject* object = result.gameObject.Get(); object && !ScrollView::IsClippedAway(*object, screenPosition)) return object;
    return nullptr;
}

void PointerRouter::Update() {
    // Marks are cleared first and set again for each pointer still reported; those left unmarked
    // are cancelled below.
    for (auto& [id, pointer] : _pointers) pointer.seen = false;
    for (const Touch& touch : _input->Pointers()) {
        if (touch.phase == TouchPhase::Began) {
            Down(touch.fingerId, touch.position);
            continue;
        }
        const auto it = _pointers.find(touch.fingerId);
        if (it == _pointers.end()) continue;  // went down before the router existed
        Pointer& pointer = it->second;
        pointer.seen = true;
        if (touch.phase == TouchPhase::Canceled) {
            Up(pointer, false);
            _pointers.erase(it);
            continue;
        }
        // Moving before lifting lets the final position count, both for the drag threshold and for
        // deciding what the pointer is released over.
        Move(pointer, touch.position);
        if (touch.phase == TouchPhase::Ended) {
            Up(pointer, true);
            _pointers.erase(it);
        }
    }
    // A pointer that vanished without an end (the mouse gave way to a finger) is cancelled.
    for (auto it = _pointers.begin(); it != _pointers.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        Up(it->second, false);
        it = _pointers.erase(it);
    }
    Scroll();
    Hover();
}

void PointerRouter::Down(int id, Vector2 position) {
    // An id that goes down again without having ended is cancelled first: its target gets
    // OnPointerUp but no click.
    if (auto old = _pointers.find(id); old != _pointers.end()) {
        Up(old->second, false);
        _pointers.erase(old);
    }
    Pointer pointer;
    // Without this mark the new pointer would be cancelled at the end of the same Update.
    pointer.seen = true;
    pointer.data.pointerId = id;
    pointer.data.position = pointer.data.pressPosition = position;
    GameObject* hit = TopmostAt(position);
    // Press and drag are searched separately from the same hit, so a button can take the press
    // while a parent takes the drag.
    if (PointerTarget* press = FindTarget(hit, [](const PointerTarget& t) { return t.HandlesPress(); }))
        pointer.press = press->GetHandleAs<PointerTarget>();
    if (PointerTarget* drag = FindTarget(hit, [](const PointerTarget& t) { return t.HandlesDrag(); }))
        pointer.drag = drag->GetHandleAs<PointerTarget>();
    auto [it, added] = _pointers.emplace(id, std::move(pointer));
    if (PointerTarget* press = it->second.press.Get()) press->OnPointerDown(it->second.data);
}

void PointerRouter::Move(Pointer& pointer, Vector2 position) {
    PointerEventData& data = pointer.data;
    data.delta = position - data.position;
    data.position = position;
    PointerTarget* drag = pointer.drag.Get();
    if (!drag) return;
    if (!data.dragging) {
        // Measured from where the pointer went down, not from the last frame, so slow movement
        // adds up: three steps of 4 units in a line count as 12. Converting from pixels keeps the
        // threshold independent of screen density.
        if (DeviceInfo::PixelsToUnits(glm::length(position - data.pressPosition)) < DragThresholdUnits) return;
        data.dragging = true;
        // A drag that belongs to another target (a scroll view around a button) ends the press: no click.
        if (PointerTarget* press = pointer.press.Get(); press && press != drag) {
            press->OnPointerUp(data);
            // Clearing the handle keeps Up from sending a second OnPointerUp or a click.
            pointer.press = {};
        }
        drag->OnBeginDrag(data);
        // OnBeginDrag may have destroyed its own target.
        if (!pointer.drag.Get()) return;
    }
    // In the frame that crosses the threshold this follows OnBeginDrag at once, with that frame's
    // delta only; the earlier movement can be had from pressPosition. A pointer held still gets no
    // call.
    if (data.delta != Vector2(0, 0)) drag->OnDrag(data);
}

void PointerRouter::Up(Pointer& pointer, bool click) {
    PointerEventData& data = pointer.data;
    data.delta = {0, 0};
    if (PointerTarget* press = pointer.press.Get()) {
        press->OnPointerUp(data);
        // The handle is looked up again because OnPointerUp may have destroyed the target.
        if (click && pointer.press.Get()) {
            // A click needs the release to find the same target as the press. A target that takes
            // both press and drag keeps its press, so it can be clicked even after a drag.
            PointerTarget* under = FindTarget(TopmostAt(data.position), [](const PointerTarget& t) { return t.HandlesPress(); });
            if (under == press) press->OnPointerClick(data);
        }
    }
    // Reached on cancelling too, so a drag that began is ended while its target still exists.
    if (data.dragging)
        if (PointerTarget* drag = pointer.drag.Get()) drag->OnEndDrag(data);
}

void PointerRouter::Scroll() {
    const float wheel = _input->MouseScrollDelta();
    if (wheel == 0.0f) return;
    PointerEventData data;
    data.pointerId = Input::MouseTouchId;
    data.position = data.pressPosition = _input->MousePosition();
    data.scrollDelta = {0, wheel};
    // The wheel keeps no target between frames: each movement goes to the nearest one under the
    // mouse that handles scrolling.
    if (PointerTarget* target = FindTarget(TopmostAt(data.position), [](const PointerTarget& t) { return t.HandlesScroll(); }))
        target->OnScroll(data);
}

void PointerRouter::Hover() {
    // Fingers do not hover, and without a mouse there is nothing to hover with: the hit test
    // through every piece's collider was half of a large board's frame.
    if (_input->TouchCount() > 0 || !_input->MouseSeen()) return;
    PointerEventData data;
    data.pointerId = Input::MouseTouchId;
    data.position = data.pressPosition = _input->MousePosition();
    PointerTarget* now = FindTarget(TopmostAt(data.position), [](const PointerTarget& t) { return t.HandlesHover(); });
    PointerTarget* before = _hovered.Get();
    // Calls are made only on a change. If the hovered target was destroyed, its handle gives null
    // and the new one is entered without an exit.
    if (now == before) return;
    // Stored before the callbacks run, so the router already holds the new target when they do.
    _hovered = now ? now->GetHandleAs<PointerTarget>() : Handle<PointerTarget>{};
    if (before) before->OnPointerExit(data);
    if (now) now->OnPointerEnter(data);
}

}  // namespace tilvo::engine
