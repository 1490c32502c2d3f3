// Where interface elements land on screen: a canvas is the whole screen (or, with useSafeArea,
// Screen::SafeArea()) in interface units (pixels / scale factor); each RectTransform resolves in its parent's rectangle and then
// scales about its pivot by its object's local scale.
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"

namespace tilvo::engine {

class Canvas;

class UiSpace {
public:
    Rect local;                   // the element's rectangle in interface units
    Vector2 offset{0, 0};         // screen = offset + scale * interface
    Vector2 scale{1, 1};

    Rect ToScreen(const Rect& r) const { return Rect{offset + scale * r.Min, scale * r.Size}; }
    Rect ScreenRect() const { return ToScreen(local); }

    static UiSpace ForCanvas(const Canvas& canvas, Vector2 screenPixels);
    UiSpace Child(const RectTransform& rect, const Vector3& localScale) const;

    // Walks from the element up to its canvas (the nearest object with a Canvas); without a
    // canvas the screen itself is the root at scale 1.
    static UiSpace Of(const RectTransform& rect, Vector2 screenPixels);
};

}  // namespace tilvo::engine
