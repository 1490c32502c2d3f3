/*
 * Works out which pixels a canvas covers and how many of them make one interface unit. ScaleFactor
 * feeds the first answer into the second, so with a reference short side, safe area insets can
 * shrink the units too.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Screen.h"

#include <algorithm>
#include <cmath>

namespace tilvo::engine {

Rect Canvas::PixelRect(Vector2 screenPixels) const {
    if (!useSafeArea) return Rect{{0, 0}, screenPixels};
    const ScreenArea safe = Screen::SafeAreaOf(static_cast<int>(std::lround(screenPixels.x)), static_cast<int>(std::lround(screenPixels.y)));
    return Rect{{static_cast<float>(safe.x), static_cast<float>(safe.y)}, {static_cast<float>(safe.width), static_cast<float>(safe.height)}};
}

float Canvas::ScaleFactorFor(Vector2 canvasPixels) const {
    if (referenceShortSide > 0) {
        // With a reference of 360, a 1080 by 1920 canvas gives 3.
        const float shorter = std::min(canvasPixels.x, canvasPixels.y);
        // A canvas squeezed to nothing (safe area insets larger than the screen) still divides.
        return shorter > 0 ? shorter / referenceShortSide : 1.0f;
    }
    // An unknown density counts as the reference, giving 1.
    const float dpi = Screen::Dpi() > 0 ? Screen::Dpi() : referenceDpi;
    return std::max(0.5f, dpi / referenceDpi);
}

float Canvas::ScaleFactor() const {
    return ScaleFactorFor(PixelRect({static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}).Size);
}

}  // namespace tilvo::engine
