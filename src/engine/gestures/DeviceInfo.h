// Device-independent units for gesture thresholds. A unit is one inch of screen, from the
// DPI the platform reports (Screen::Dpi), so a threshold feels the same on every screen.
#pragma once

namespace tilvo::engine {

class DeviceInfo {
public:
    static constexpr float FallbackDpi = 96.0f;  // when the platform reports no DPI

    static float PixelsPerUnit();                // Screen::Dpi(), or FallbackDpi when <= 0
    static float PixelsToUnits(float pixels);    // pixels / PixelsPerUnit()
    static float UnitsToPixels(float units);     // units × PixelsPerUnit()
};

}  // namespace tilvo::engine
