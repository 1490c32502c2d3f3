// Turns SDL events into engine input events. Pure: it keeps only which fingers and mouse
// buttons are down, so unit tests feed it hand-made SDL events without a window.
#pragma once

#include "engine/platform/InputEvent.h"

#include <cstdint>
#include <map>
#include <vector>

union SDL_Event;

namespace tilvo::engine {

class EventTranslator {
public:
    // Window size in points and drawable size in pixels (they differ on high-DPI screens).
    void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    // Appends what `event` means to `out`; most events mean nothing.
    void Translate(const SDL_Event& event, std::vector<InputEvent>& out);

    static std::string KeyName(std::int32_t sdlKeycode);  // "" for keys the engine does not name
    static constexpr const char* FullscreenChord = "Alt+Return";  // a key name no engine key has

private:
    Vector2 FromWindow(int x, int y) const;          // window points, top-left origin
    Vector2 FromNormalised(float x, float y) const;  // touch 0..1, top-left origin
    int FingerId(std::int64_t finger);

    int _windowWidth = 1, _windowHeight = 1;
    int _drawableWidth = 1, _drawableHeight = 1;
    std::map<std::int64_t, int> _fingers;  // SDL finger id → engine touch id
    int _nextFinger = 0;
};

}  // namespace tilvo::engine
