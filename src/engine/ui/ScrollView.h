// Vertical scrolling of a content rectangle inside a viewport: dragging moves the content with
// the pointer, the wheel by scrollSensitivity per notch, a released drag coasts (inertia); the
// content never leaves [top, bottom]. The content is authored top-anchored in the viewport
// (pivot y = 1): anchoredPosition.y 0 shows its top, ScrollRange() its bottom.
// ClipRect() is the viewport on screen: the renderer draws the content only inside it (nested
// views inside the overlap), and the PointerRouter refuses taps on content outside it.
#pragma once

#include "engine/scene/RectTransform.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/UiEvent.h"

namespace tilvo::engine {

class ScrollView : public PointerTarget {
public:
    RectTransform* viewport = nullptr;  // authored; when null, the scroll view's own rectangle
    RectTransform* content = nullptr;   // authored
    float scrollSensitivity = 40.0f;    // interface units per wheel notch
    bool inertia = true;
    float decelerationRate = 0.135f;    // share of the coasting speed left after one second
    UiEvent<float> onValueChanged;      // VerticalNormalizedPosition() after every move

    float ScrollRange() const;  // content height beyond the viewport, interface units (>= 0)
    float VerticalNormalizedPosition() const;  // 1 at the top, 0 at the bottom
    void SetVerticalNormalizedPosition(float position);
    float Velocity() const { return _velocity; }  // interface units per second, coasting
    Rect ClipRect() const;

    // True when `object` lies in a scroll view's content and `screenPosition` is outside that
    // scroll view's viewport (the part of the content that is scrolled out of sight).
    static bool IsClippedAway(const GameObject& object, Vector2 screenPosition);

    bool HandlesDrag() const override { return true; }
    bool HandlesScroll() const override { return true; }
    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    void OnScroll(const PointerEventData& data) override;

protected:
    void Update() override;

private:
    const RectTransform* Viewport() const;
    float PixelsPerUnit() const;
    void MoveBy(float units);
    bool _dragging = false;
    float _velocity = 0.0f;
    float _dragUnits = 0.0f;  // moved by the drag since the last Update
};

}  // namespace tilvo::engine
