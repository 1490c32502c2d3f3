// Delivers the frame's pointers (fingers, or the mouse as one finger) to interface targets, in
// a BeforeUpdate hook: down at the topmost event-system hit, drags past a small threshold, up,
// click when released over the target that took the down, the mouse wheel, and mouse hover.
// Targets under a non-interactable CanvasGroup get nothing (the raycast still stops there, so
// the board under a disabled screen stays untouched). Owns the InterfaceTouchGuard that keeps
// the same touches from the board's gestures. One per scene; create it after Input.
#pragma once

#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"
#include "engine/ui/InterfaceTouchGuard.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerTarget.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace tilvo::engine {

class GameObject;
class GestureSystem;
class Input;
class Scene;

class PointerRouter {
public:
    // Registers the hook and Services; with `gestures`, also the guard. All of them outlive it.
    PointerRouter(Scene& scene, Input& input, GestureSystem* gestures);
    ~PointerRouter();
    PointerRouter(const PointerRouter&) = delete;
    PointerRouter& operator=(const PointerRouter&) = delete;

    static PointerRouter* Current();  // the registered instance, or null

    float DragThresholdUnits = 0.08f;  // inches (DeviceInfo) a pointer moves before a drag begins

    void Update();  // the hook: one frame of delivery

    // The nearest enabled target at or above `object` for which `wants` holds and that no
    // non-interactable group covers; null when none.
    static PointerTarget* FindTarget(GameObject* object, const std::function<bool(const PointerTarget&)>& wants);

private:
    struct Pointer {
        Handle<PointerTarget> press;
        Handle<PointerTarget> drag;
        PointerEventData data;
        bool seen = false;
    };
    GameObject* TopmostAt(Vector2 screenPosition) const;
    void Down(int id, Vector2 position);
    void Move(Pointer& pointer, Vector2 position);
    void Up(Pointer& pointer, bool click);
    void Scroll();
    void Hover();

    Scene* _scene;
    Input* _input;
    GestureSystem* _gestures;
    int _hookId = 0;
    std::unique_ptr<InterfaceTouchGuard> _guard;
    std::unordered_map<int, Pointer> _pointers;
    Handle<PointerTarget> _hovered;
};

}  // namespace tilvo::engine
