/*
 * Converts between pixels and inch-based units; at the 96 DPI fallback, 48 pixels are 0.5 units
 * and back again.
 */
#include "engine/gestures/DeviceInfo.h"

#include "engine/core/Screen.h"

namespace tilvo::engine {

float DeviceInfo::PixelsPerUnit() {
    const float dpi = Screen::Dpi();
    return dpi > 0.0f ? dpi : FallbackDpi;
}

float DeviceInfo::PixelsToUnits(float pixels) { return pixels / PixelsPerUnit(); }
float DeviceInfo::UnitsToPixels(float units) { return units * PixelsPerUnit(); }

}  // namespace tilvo::engine
