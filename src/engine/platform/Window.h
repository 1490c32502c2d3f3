// The game's window: SDL2 with an OpenGL 3.3 core context (OpenGL ES 3.0 where desktop GL is
// missing), resizable, high-DPI aware, vsync. Also pumps the window's events.
#pragma once

#include "engine/core/Image.h"
#include "engine/platform/EventTranslator.h"
#include "engine/platform/InputEvent.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace tilvo::engine {

struct WindowOptions {
    int width = 1280;  // points
    int height = 720;
    std::string title = "Tilvo";
    bool vsync = true;
    bool gles = false;  // ask for OpenGL ES 3.0 first (what phones run), e.g. to check the shaders
    int multisample = 0;  // samples per pixel to ask for (smooth edges); fewer or none where not offered
    bool fullscreen = false;  // fill the display (its desktop mode, no mode change)
};

class Window {
public:
    // Initialises SDL's video and opens the window; null with `error` set when that fails.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool IsGles() const { return _gles; }  // which shader dialect the context takes
    int DrawableWidth() const { return _drawableWidth; }
    int DrawableHeight() const { return _drawableHeight; }
    float Dpi() const { return _dpi; }  // of the drawable (window DPI × pixel ratio)
    int RefreshRate() const { return _refreshRate; }  // hertz of the window's display mode; 0 when unknown
    int Samples() const { return _samples; }  // multisampling the window got; 0 for none

    // Reads every pending event into `out`; refreshes the sizes, Screen and the refresh rate on a
    // resize, a move to another display and a display's change.
    void PollEvents(std::vector<InputEvent>& out);
    // Sleeps until an event arrives or `timeoutMs` passes, then reads every pending one: the
    // loop's way to idle while minimised instead of drawing frames nobody sees.
    void WaitEvents(std::vector<InputEvent>& out, int timeoutMs);
    bool IsMinimised() const;  // minimised or hidden (phones minimise the window in the background)
    bool IsFullscreen() const;
    bool SetFullscreen(bool on);  // false (with a warning) when the display refuses
    void SetIcon(const Image& icon);  // what the desktop shows for the window (task bar, switcher)
    void Swap();
    SDL_Window* Native() const { return _window; }

    struct Key {  // only Open constructs a window
    private:
        friend class Window;
        Key() = default;
    };
    explicit Window(Key) {}

private:
    bool OpenWith(const WindowOptions& options, std::string& error);  // the window and its context
    void ScaleForDisplay(const WindowOptions& options);  // points to pixels where SDL leaves them equal
    void RefreshSizes();
    void Handle(const SDL_Event& event, std::vector<InputEvent>& out);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _gles = false;
    int _drawableWidth = 0, _drawableHeight = 0;
    float _dpi = 96.0f;
    int _refreshRate = 0;
    int _samples = 0;
    int _windowedWidth = 0, _windowedHeight = 0;  // points, before the window went fullscreen
    EventTranslator _translator;
    bool _pads = false;                // the game controller subsystem is up
    std::vector<void*> _controllers;  // SDL_GameController*, opened as they are added
};

}  // namespace tilvo::engine
