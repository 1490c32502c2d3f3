// Root of an interface tree: its rectangle is the screen (or the device's safe area).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"

namespace tilvo::engine {

class Canvas : public Component {
public:
    int sortingOrder = 0;          // higher draws later (on top)
    float referenceDpi = 160.0f;   // interface units are device-independent at this density
    float referenceShortSide = 0;  // > 0: the canvas's shorter side is this many units, whatever the density
    bool useSafeArea = false;      // lay out inside Screen::SafeArea() instead of the whole screen

    // Where the canvas lies on a screen of `screenPixels`: the whole screen or its safe area.
    Rect PixelRect(Vector2 screenPixels) const;
    // Pixels per interface unit for a canvas rectangle of `canvasPixels`: by its shorter side
    // when referenceShortSide is set, else by the screen's density (dpi / referenceDpi, at least 0.5).
    float ScaleFactorFor(Vector2 canvasPixels) const;
    // The same on the current screen.
    float ScaleFactor() const;
};

}  // namespace tilvo::engine
