// The layout rectangle of an interface element, anchored in its parent's rectangle.
// Screen and interface coordinates are pixels with the origin at the bottom left, y up.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

struct Rect {
    Vector2 Min{0, 0};
    Vector2 Size{0, 0};
    Vector2 Max() const { return Min + Size; }
    Vector2 Center() const { return Min + Size * 0.5f; }
    bool Contains(const Vector2& point) const {
        return point.x >= Min.x && point.y >= Min.y && point.x <= Min.x + Size.x && point.y <= Min.y + Size.y;
    }
    // The part both rectangles cover; zero-sized where they do not meet.
    Rect Intersection(const Rect& other) const {
        const Vector2 low = glm::max(Min, other.Min);
        const Vector2 high = glm::max(low, glm::min(Max(), other.Max()));
        return Rect{low, high - low};
    }
    bool Empty() const { return Size.x <= 0 || Size.y <= 0; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // The element's rectangle given its parent's, before its own scale.
    Rect Resolve(const Rect& parent) const;
    // The same in screen pixels: parents resolved up to the nearest root rectangle (`screen`).
    Rect ResolveOnScreen(const Rect& screen) const;
    // Stretch to fill the parent (anchors 0..1, no size delta).
    void Stretch();
};

}  // namespace tilvo::engine
