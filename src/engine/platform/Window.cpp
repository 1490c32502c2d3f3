#include "engine/platform/Window.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tilvo::engine {

namespace {
// An X display's scale, which SDL 2 does not report: the desktop's Xft.dpi setting where there is
// one, else the screen's own density; 0 elsewhere (Wayland and the rest scale points themselves).
float X11Dpi(SDL_Window* window) {
#if !defined(SDL_VIDEO_DRIVER_X11)
    (void)window;
    return 0.0f;
#else
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0.0f;
    Display* display = info.info.x11.display;
    if (const char* xft = XGetDefault(display, "Xft", "dpi")) {
        if (const float dpi = std::strtof(xft, nullptr); dpi > 0.0f) return dpi;
    }
    const int screen = DefaultScreen(display);
    const int mm = DisplayWidthMM(display, screen);
    return mm > 0 ? static_cast<float>(DisplayWidth(display, screen)) * 25.4f / static_cast<float>(mm) : 0.0f;
#endif
}

SDL_GLContext TryContext(SDL_Window* window, int profile, int major, int minor) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    return SDL_GL_CreateContext(window);
}
}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    // The mouse is the single touch on desktop; fingers arrive as finger events, never twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // Game controllers are optional: without the subsystem the game is still played by keys and touch.
    const bool pads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!pads) Log::WarningText(std::string("No game controllers: ") + SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    auto window = std::make_unique<Window>(Key{});
    window->_pads = pads;
    // Multisampling where the display offers it: without a visual for it the window cannot be
    // made, so each sample count is tried down to none.
    std::string why;
    for (int samples = std::max(0, options.multisample);; samples = samples > 1 ? samples / 2 : 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
        if (window->OpenWith(options, why)) {
            window->_samples = samples > 1 ? samples : 0;
            break;
        }
        if (samples <= 1) {
            error = why;
            return nullptr;
        }
    }
    SDL_GL_MakeCurrent(window->_window, window->_context);
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    window->RefreshSizes();
    if (!options.fullscreen) window->ScaleForDisplay(options);
    Log::InfoText(std::string("Window: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                  reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                  (window->_samples > 0 ? ", " + std::to_string(window->_samples) + "x multisampling" : std::string()));
    return window;
}

bool Window::OpenWith(const WindowOptions& options, std::string& error) {
    _window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!_window) {
        error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    if (options.gles) {
        _context = TryContext(_window, SDL_GL_CONTEXT_PROFILE_ES, 3, 0);
        _gles = _context != nullptr;
    }
    if (!_context) {
        _context = TryContext(_window, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3);
        _gles = false;
    }
    if (!_context) {
        _context = TryContext(_window, SDL_GL_CONTEXT_PROFILE_ES, 3, 0);
        _gles = _context != nullptr;
    }
    if (!_context) {
        error = std::string("OpenGL 3.3 / ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(_window);
        _window = nullptr;
        return false;
    }
    return true;
}

Window::~Window() {
    for (void* pad : _controllers) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    if (_pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::RefreshSizes() {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    SDL_GL_GetDrawableSize(_window, &_drawableWidth, &_drawableHeight);
    float ddpi = 0, hdpi = 0, vdpi = 0;
    const int display = SDL_GetWindowDisplayIndex(_window);
    const float baseDpi = display >= 0 && SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0 && hdpi > 0 ? hdpi : 96.0f;
    _dpi = baseDpi * (w > 0 ? static_cast<float>(_drawableWidth) / static_cast<float>(w) : 1.0f);
    SDL_DisplayMode mode{};
    _refreshRate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? std::max(0, mode.refresh_rate) : 0;
    _translator.SetSizes(w, h, _drawableWidth, _drawableHeight);
    Screen::Set(_drawableWidth, _drawableHeight, _dpi);
    // SDL 2.26 reports no safe area on desktop: the insets stay zero and the safe area is the screen.
}

void Window::PollEvents(std::vector<InputEvent>& out) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, out);
}

void Window::WaitEvents(std::vector<InputEvent>& out, int timeoutMs) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs)) Handle(event, out);
    PollEvents(out);
}

void Window::Handle(const SDL_Event& event, std::vector<InputEvent>& out) {
    // A move to another display or a change of its mode can change the pixel ratio and the refresh rate.
    const bool windowChanged = event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                                 event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED);
    if (windowChanged || event.type == SDL_DISPLAYEVENT) RefreshSizes();
    _translator.Translate(event, out);
    // SDL reports the pads present at start as added too; a pad is read only once opened.
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
            _controllers.push_back(pad);
            Log::InfoText(std::string("Game controller: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "unnamed"));
        }
    }
}

// Where the platform scales points itself (Wayland, macOS) the drawable is already larger than
// the window. X11 has no points: a window of the given size would come out half as large on a
// 192 dpi display, so it is made larger by the display's scale (its DPI over 96), within the
// display's usable area.
void Window::ScaleForDisplay(const WindowOptions& options) {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    if (_drawableWidth != w) return;
    const float x11 = X11Dpi(_window);
    const float baseDpi = x11 > 0.0f ? x11 : _dpi;
    // In quarter steps, as desktops scale: a density from the screen's whole millimetres is a
    // little off (191.6 dpi for 192), which would leave the window a pixel or two short.
    const float scale = std::round(baseDpi / 96.0f * 4.0f) / 4.0f;
    if (scale < 1.25f) return;
    SDL_Rect usable{};
    const int display = SDL_GetWindowDisplayIndex(_window);
    const bool bounded = display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0;
    const float fit = bounded ? std::min({scale, static_cast<float>(usable.w) / static_cast<float>(options.width),
                                          static_cast<float>(usable.h) / static_cast<float>(options.height)})
                              : scale;
    if (fit <= 1.0f) return;
    SDL_SetWindowSize(_window, static_cast<int>(static_cast<float>(options.width) * fit), static_cast<int>(static_cast<float>(options.height) * fit));
    SDL_SetWindowPosition(_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    RefreshSizes();
    Log::InfoText(fmt::format("Window scaled by {:.2f} for a display of {:.0f} dpi", fit, baseDpi));
}

void Window::SetIcon(const Image& icon) {
    if (icon.Empty()) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.Rgba.data()), icon.Width, icon.Height, 32,
                                                              icon.Width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::WarningText(std::string("Window icon: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(_window, surface);  // SDL copies the pixels
    SDL_FreeSurface(surface);
}

bool Window::IsFullscreen() const { return (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0; }

bool Window::SetFullscreen(bool on) {
    if (on && !IsFullscreen()) SDL_GetWindowSize(_window, &_windowedWidth, &_windowedHeight);
    if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::WarningText(std::string("Cannot ") + (on ? "enter" : "leave") + " fullscreen: " + SDL_GetError());
        return false;
    }
    // Without a window manager to restore it (a bare X server), the window keeps the display's
    // size: it goes back to the size it had.
    if (!on && _windowedWidth > 0) SDL_SetWindowSize(_window, _windowedWidth, _windowedHeight);
    RefreshSizes();
    return true;
}

bool Window::IsMinimised() const { return (SDL_GetWindowFlags(_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0; }

void Window::Swap() { SDL_GL_SwapWindow(_window); }

}  // namespace tilvo::engine
