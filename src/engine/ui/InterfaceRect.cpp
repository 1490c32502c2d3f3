#include "engine/ui/InterfaceRect.h"

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

#include <vector>

namespace tilvo::engine {

InterfaceRect InterfaceRect::Of(const RectTransform& rect) {
    std::vector<const GameObject*> chain;
    const Canvas* canvas = nullptr;
    for (const GameObject* o = &rect.GetGameObject(); o; o = o->Parent()) {
        if ((canvas = o->GetComponent<Canvas>())) break;
        chain.push_back(o);
    }
    const Vector2 pixels{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    // The same root as the renderer's: the canvas's area (the safe area when it asks for it).
    const Rect area = canvas ? canvas->PixelRect(pixels) : Rect{{0, 0}, pixels};
    const float factor = canvas ? canvas->ScaleFactorFor(area.Size) : 1.0f;
    Rect local{{0, 0}, area.Size / factor};
    Vector2 offset = area.Min;
    Vector2 scale{factor, factor};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto* r = (*it)->GetComponent<RectTransform>();
        if (!r) continue;
        local = r->Resolve(local);
        // Scaling about the pivot: screen = offset + scale * (pivot + s * (p - pivot)).
        const Vector2 pivotPoint = local.Min + local.Size * r->pivot;
        const Vector3& ls = (*it)->GetTransform().localScale;
        const Vector2 s{ls.x, ls.y};
        offset = offset + scale * (pivotPoint - s * pivotPoint);
        scale = scale * s;
    }
    return {Rect{offset + scale * local.Min, scale * local.Size}, scale};
}

}  // namespace tilvo::engine
