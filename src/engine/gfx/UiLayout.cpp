/*
 * Maps interface rectangles to screen pixels by composing one offset and scale per level. Of
 * collects the ancestors up to the canvas, starts from the canvas's space and applies Child from
 * the outermost object inwards, since each rectangle resolves against its parent's.
 */
#include "engine/gfx/UiLayout.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

#include <vector>

namespace tilvo::engine {

UiSpace UiSpace::ForCanvas(const Canvas& canvas, Vector2 screenPixels) {
    const Rect area = canvas.PixelRect(screenPixels);
    const float factor = canvas.ScaleFactorFor(area.Size);
    UiSpace space;
    space.scale = Vector2(factor);
    // Dividing by the factor gives interface units: 1920 pixels at factor 2 are 960 units.
    space.local = Rect{{0, 0}, area.Size / factor};
    space.offset = area.Min;
    return space;
}

UiSpace UiSpace::Child(const RectTransform& rect, const Vector3& localScale) const {
    UiSpace child;
    child.local = rect.Resolve(local);
    const Vector2 pivotPoint = child.local.Min + child.local.Size * rect.pivot;
    // screen = offset + scale * (pivot + s * (p - pivot))
    const Vector2 s{localScale.x, localScale.y};
    child.scale = scale * s;
    // Keeps the pivot fixed: with offset 0, scale 2, pivot 100 and s 0.5, the offset is 100 and
    // the pivot still lands at 200.
    child.offset = offset + scale * (pivotPoint - s * pivotPoint);
    return child;
}

UiSpace UiSpace::Of(const RectTransform& rect, Vector2 screenPixels) {
    std::vector<const GameObject*> chain;
    const Canvas* canvas = nullptr;
    for (const GameObject* o = &rect.GetGameObject(); o; o = o->Parent()) {
        if ((canvas = o->GetComponent<Canvas>())) break;
        chain.push_back(o);
    }
    UiSpace space;
    if (canvas) {
        space = ForCanvas(*canvas, screenPixels);
    } else {
        space.local = Rect{{0, 0}, screenPixels};
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (const auto* r = (*it)->GetComponent<RectTransform>()) space = space.Child(*r, (*it)->GetTransform().localScale);
    return space;
}

}  // namespace tilvo::engine
