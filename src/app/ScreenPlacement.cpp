/*
 * Writes anchors, pivots, offsets and sizes into RectTransforms for screen layouts. The short
 * overloads of Place and Inset forward to the full ones, which add a missing RectTransform first.
 * RestBelow works on a screen whose root and panel are already assigned.
 */
#include "app/ScreenPlacement.h"

#include "app/InterfaceStyle.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/InterfaceRect.h"
#include "ui/BaseScreen.h"

namespace tilvo {

using namespace engine;

void PanelBackdrop(Scene& scene, RectTransform& panel, Color colour) {
    GameObject& back = scene.CreateObject("Backdrop", &panel.GetGameObject().GetTransform());
    back.AddComponent<RectTransform>().Stretch();
    style::Fill(back, colour, 0, true);
}

// With anchor {1, 1} and position {-20, -20}, the element's top right corner sits 20 in from its
// parent's.
void Place(GameObject& element, Vector2 anchor, Vector2 position, Vector2 size) { Place(element, anchor, position, size, anchor); }

void Place(GameObject& element, Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot) {
    auto* rect = element.GetComponent<RectTransform>();
    if (!rect) rect = &element.AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = anchor;
    rect->pivot = pivot;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
}

void Inset(GameObject& element, float left, float top, float right, float bottom) {
    Inset(element, {0, 0}, {1, 1}, left, top, right, bottom);
}

void Inset(GameObject& element, Vector2 min, Vector2 max, float left, float top, float right, float bottom) {
    auto* rect = element.GetComponent<RectTransform>();
    if (!rect) rect = &element.AddComponent<RectTransform>();
    rect->anchorMin = min;
    rect->anchorMax = max;
    rect->pivot = {0.5f, 0.5f};
    // The size is relative to the anchored span, so margins are subtracted. Left 40 and right 20
    // narrow it by 60 and move its centre 10 to the right.
    rect->sizeDelta = {-(left + right), -(top + bottom)};
    rect->anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

void RestBelow(BaseScreen& screen) {
    const auto* root = screen.UIScreen ? screen.UIScreen->GetComponent<RectTransform>() : nullptr;
    if (!root) return;
    const InterfaceRect whole = InterfaceRect::Of(*root);
    // Without a positive scale the division below has no usable result, so the old rest stays.
    if (whole.scale.y <= 0) return;
    // At 2400 pixels and scale 2 the rest is -(1200 + 40) = -1240; the extra 40 clears the edge.
    const float rest = -(whole.screen.Size.y / whole.scale.y + 40.0f);
    const bool hidden = !screen.UIScreen || !screen.UIScreen->ActiveSelf();
    screen.originalY = rest;
    // A panel on show keeps its place; only its stored rest changes.
    if (hidden && screen.UIPanel) screen.UIPanel->anchoredPosition.y = rest;
}

}  // namespace tilvo
