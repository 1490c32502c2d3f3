/*
 * Computes interface rectangles from anchors, pivot and offsets, working down from the screen
 * through the parents.
 */
#include "engine/scene/RectTransform.h"

#include "engine/scene/GameObject.h"

namespace tilvo::engine {

// With an 800x600 parent at the origin and the default fields, both anchors fall on (400, 300),
// the size is 100x100 and Min becomes (350, 250).
Rect RectTransform::Resolve(const Rect& parent) const {
    const Vector2 anchorLow = parent.Min + parent.Size * anchorMin;
    const Vector2 anchorHigh = parent.Min + parent.Size * anchorMax;
    const Vector2 size = (anchorHigh - anchorLow) + sizeDelta;
    const Vector2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
    return Rect{pivotPoint - size * pivot, size};
}

Rect RectTransform::ResolveOnScreen(const Rect& screen) const {
    const GameObject* parent = GetGameObject().Parent();
    // A parent without a RectTransform ends the climb, and the screen is used instead.
    const RectTransform* parentRect = parent ? parent->GetComponent<RectTransform>() : nullptr;
    return Resolve(parentRect ? parentRect->ResolveOnScreen(screen) : screen);
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

}  // namespace tilvo::engine
