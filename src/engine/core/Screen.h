// Facts about the screen the game draws to, set by the platform layer (or a test).
#pragma once

namespace tilvo::engine {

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

private:
    static inline int _width = 1280;
    static inline int _height = 720;
    static inline float _dpi = 96.0f;
};

}  // namespace tilvo::engine
