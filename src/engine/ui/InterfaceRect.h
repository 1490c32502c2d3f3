// Where an interface element lies on screen, resolved as the renderer draws it: anchored in its
// parents up to its canvas, times the canvas's scale factor and every local scale on the way.
// (The renderer's own UiSpace lives in gfx, which builds on this module.)
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"

namespace tilvo::engine {

class InterfaceRect {
public:
    Rect screen;             // pixels, bottom-left origin
    Vector2 scale{1, 1};     // pixels per interface unit of this element

    static InterfaceRect Of(const RectTransform& rect);  // against Screen::Width/Height
};

}  // namespace tilvo::engine
