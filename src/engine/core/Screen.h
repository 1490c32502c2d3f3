// Facts about the screen the game draws to, set by the platform layer (or a test).
#pragma once

#include <algorithm>

namespace tilvo::engine {

// Pixels at each edge of the drawable that the device covers (notch, rounded corners, home bar).
struct ScreenInsets {
    int left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const ScreenInsets&) const = default;
};

// A rectangle of drawable pixels, origin at the bottom left.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenArea&) const = default;
};

class Screen {
public:
    static int Width() { return _width; }   // drawable pixels
    static int Height() { return _height; }
    static float Dpi() { return _dpi; }      // dots per inch; 0 when unknown
    static void Set(int width, int height, float dpi) {
        _width = width;
        _height = height;
        _dpi = dpi;
    }

    // Where interface may draw unobstructed: the screen less the device's insets. Desktop SDL
    // reports no insets, so it is the whole screen there; tests and phone ports set the insets.
    static ScreenArea SafeArea() { return SafeAreaOf(_width, _height); }
    static ScreenArea SafeAreaOf(int width, int height) {  // the same insets on a screen of this size
        const int left = std::clamp(_insets.left, 0, width), bottom = std::clamp(_insets.bottom, 0, height);
        return {left, bottom, std::max(0, width - left - std::max(0, _insets.right)), std::max(0, height - bottom - std::max(0, _insets.top))};
    }
    static void SetSafeAreaInsets(ScreenInsets insets) { _insets = insets; }

private:
    static inline int _width = 1280;
    static inline int _height = 720;
    static inline float _dpi = 96.0f;
    static inline ScreenInsets _insets;
};

}  // namespace tilvo::engine
