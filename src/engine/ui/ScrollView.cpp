/*
 * Turns drags and wheel notches into changes of the content's anchoredPosition.y, which MoveBy
 * clamps to 0..ScrollRange() and reports through onValueChanged. OnDrag also adds up the distance
 * in _dragUnits; Update turns that into a speed each frame while the drag lasts and coasts on it
 * after release. Pointer events arrive before Update, so a frame's drag distance is complete when
 * its speed is taken.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InterfaceRect.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tilvo::engine {

const RectTransform* ScrollView::Viewport() const { return viewport ? viewport : GetGameObject().GetComponent<RectTransform>(); }

float ScrollView::PixelsPerUnit() const {
    const RectTransform* view = Viewport();
    const float scale = view ? InterfaceRect::Of(*view).scale.y : 1.0f;
    return scale > 0 ? scale : 1.0f;
}

float ScrollView::ScrollRange() const {
    const RectTransform* view = Viewport();
    if (!view || !content) return 0.0f;
    const InterfaceRect v = InterfaceRect::Of(*view);
    const InterfaceRect c = InterfaceRect::Of(*content);
    if (v.scale.y <= 0 || c.scale.y <= 0) return 0.0f;
    // Each height is divided by its own scale to get interface units: 2000 px of content and 800
    // px of viewport, both at scale 2, give 1000 - 400 = 600.
    return std::max(0.0f, c.screen.Size.y / c.scale.y - v.screen.Size.y / v.scale.y);
}

float ScrollView::VerticalNormalizedPosition() const {
    const float range = ScrollRange();
    if (!content || range <= 0) return 1.0f;
    return 1.0f - std::clamp(content->anchoredPosition.y / range, 0.0f, 1.0f);
}

void ScrollView::SetVerticalNormalizedPosition(float position) {
    if (!content) return;
    _velocity = 0;
    const float y = (1.0f - std::clamp(position, 0.0f, 1.0f)) * ScrollRange();
    MoveBy(y - content->anchoredPosition.y);
}

Rect ScrollView::ClipRect() const {
    const RectTransform* view = Viewport();
    return view ? InterfaceRect::Of(*view).screen : Rect{};
}

bool ScrollView::IsClippedAway(const GameObject& object, Vector2 screenPosition) {
    std::vector<const GameObject*> below;  // `object` and the ancestors passed so far
    for (const GameObject* o = &object; o; o = o->Parent()) {
        // `below` does not hold `o` itself yet, so only objects inside the content are clipped,
        // not a sibling of it such as a scroll bar. The walk goes on upwards because an outer
        // scroll view may hide what an inner one shows.
        if (const auto* scroll = o->GetComponent<ScrollView>(); scroll && scroll->content && scroll->IsActiveAndEnabled() &&
            std::find(below.begin(), below.end(), &scroll->content->GetGameObject()) != below.end() &&
            !scroll->ClipRect().Contains(screenPosition))
            return true;
        below.push_back(o);
    }
    return false;
}

void ScrollView::MoveBy(float units) {
    if (!content || units == 0.0f) return;
    const float before = content->anchoredPosition.y;
    content->anchoredPosition.y = std::clamp(before + units, 0.0f, ScrollRange());
    if (content->anchoredPosition.y != before) onValueChanged.Invoke(VerticalNormalizedPosition());
}

void ScrollView::OnBeginDrag(const PointerEventData& /*data*/) {
    _dragging = true;
    _velocity = 0;
    _dragUnits = 0;
}

void ScrollView::OnDrag(const PointerEventData& data) {
    const float units = data.delta.y / PixelsPerUnit();
    _dragUnits += units;
    MoveBy(units);
}

void ScrollView::OnEndDrag(const PointerEventData& /*data*/) { _dragging = false; }

void ScrollView::OnScroll(const PointerEventData& data) {
    _velocity = 0;
    MoveBy(-data.scrollDelta.y * scrollSensitivity);
}

void ScrollView::Update() {
    const float dt = Time::DeltaTime();
    if (_dragging) {
        // A frame without movement gives speed 0, so a finger that rests before lifting leaves
        // nothing to coast on.
        if (dt > 0) _velocity = _dragUnits / dt;
        _dragUnits = 0;
        return;
    }
    if (!inertia || std::abs(_velocity) < 1.0f || dt <= 0) {
        _velocity = 0;
        return;
    }
    MoveBy(_velocity * dt);
    // The power of dt makes the slowing independent of the frame rate: at 0.135, two half-second
    // steps leave about 0.367 each, 0.135 together.
    _velocity *= std::pow(decelerationRate, dt);
    if (!content || content->anchoredPosition.y <= 0.0f || content->anchoredPosition.y >= ScrollRange()) _velocity = 0;
}

}  // namespace tilvo::engine
