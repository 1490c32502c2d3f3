/*
 * Finds the interface graphics under a screen point by walking the canvas's object tree depth
 * first, in draw order. Raycast takes the canvas's order, builds its root space and starts Walk,
 * which narrows the space at each child and appends hits. Raycast then reverses its own hits.
 */
#include "engine/gfx/GraphicRaycaster.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

#include <algorithm>

namespace tilvo::engine {

namespace {
constexpr int OrdersPerCanvas = 1 << 16;  // a canvas's sorting order outranks any draw position
}

void GraphicRaycaster::OnEnable() {
    if (EventSystem* system = EventSystem::Current()) {
        system->AddRaycaster(*this);
    } else {
        Log::WarningText("EVENTS GraphicRaycaster on " + GetGameObject().Name() + " found no EventSystem; the interface will not take taps");
    }
}

void GraphicRaycaster::OnDisable() {
    if (EventSystem* system = EventSystem::Current()) system->RemoveRaycaster(*this);
}

// Appends to results, so hits already there keep their place; only the tail from first on is
// reversed. _canvasOrder must be set before Walk, which reads it for each hit.
void GraphicRaycaster::Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& results) {
    const auto* canvas = GetGameObject().GetComponent<Canvas>();
    if (!canvas || !GetGameObject().ActiveInHierarchy()) return;
    if (!CanvasGroup::BlocksRaycasts(GetGameObject())) return;
    _canvasOrder = canvas->sortingOrder;
    int order = 0;
    const std::size_t first = results.size();
    Walk(GetGameObject(), UiSpace::ForCanvas(*canvas, {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}),
         screenPosition, order, results);
    // Drawn later is on top: the walk found them bottom first.
    std::reverse(results.begin() + static_cast<std::ptrdiff_t>(first), results.end());
}

void GraphicRaycaster::Walk(const GameObject& object, const UiSpace& space, const Vector2& point, int& order,
                            std::vector<RaycastResult>& results) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    // Returning here prunes the whole subtree, so a blocking group further down cannot bring its
    // graphics back.
    if (const auto* group = object.GetComponent<CanvasGroup>(); group && group->Enabled() && !group->blocksRaycasts) return;
    UiSpace own = space;
    // An object with a Canvas keeps the space it was given: for the root, ForCanvas has already
    // built it.
    if (const auto* rect = object.GetComponent<RectTransform>(); rect && !object.GetComponent<Canvas>())
        own = space.Child(*rect, object.GetTransform().localScale);
    for (const auto& component : object.Components()) {
        const auto* graphic = dynamic_cast<const Graphic*>(component.get());
        if (!graphic || !graphic->IsActiveAndEnabled()) continue;
        // Counted before the hit test and shared by reference across the tree, so a missed graphic
        // still takes up a draw position.
        ++order;
        if (!graphic->raycastTarget || !own.ScreenRect().Contains(point)) continue;
        RaycastResult hit;
        hit.gameObject = const_cast<GameObject&>(object).GetHandle();
        hit.module = this;
        hit.screenPosition = point;
        // The third graphic of a canvas with order 2 gets 2 * 65536 + 3 = 131075. The cap at 65535
        // keeps a crowded canvas out of the next one's range.
        hit.sortingOrder = _canvasOrder * OrdersPerCanvas + std::min(order, OrdersPerCanvas - 1);
        results.push_back(std::move(hit));
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) Walk(object.Child(i), own, point, order, results);
}

}  // namespace tilvo::engine
