/*
 * Builds a text label on its own canvas and fills it with the frame rate, memory and device
 * readouts that are switched on. Awake creates the objects and starts the first measuring window;
 * Update closes a window once half a second has passed, turns the frames counted by FramePresented
 * into averages and starts the next. The text is rebuilt then, or at the next Update after a
 * readout is switched. Awake and Update must run on the same thread, since the CPU time read is
 * the calling thread's own.
 */
#include "engine/platform/PerformanceOverlay.h"

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace tilvo::engine {

namespace {
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
}  // namespace

std::int64_t PerformanceOverlay::ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    // The file counts in pages: 25600 resident pages of 4096 bytes give 104857600 bytes, shown as
    // 100.0 MB.
    return read == 2 ? static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE) : 0;
}

void PerformanceOverlay::Awake() {
    Scene& scene = GetScene();
    GameObject& root = scene.CreateObject("PerformanceOverlay", &GetTransform());
    auto& canvas = root.AddComponent<Canvas>();
    canvas.sortingOrder = 1000;  // over every screen
    GameObject& panel = scene.CreateObject("Readouts", &root.GetTransform());
    auto& rect = panel.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
    rect.anchoredPosition = {12, 12};
    rect.sizeDelta = {900, 220};
    _label = &panel.AddComponent<TextLabel>();
    _label->fontSize = 22;
    _label->alignment = TextAlignment::BottomLeft;
    _label->color = Color::Rgba8(255, 240, 150);
    // Wall and CPU baselines are taken together, so the first window's averages cover the same
    // span.
    _lastCounter = _windowStart = SDL_GetPerformanceCounter();
    _windowCpu = ThreadCpuMs();
}

std::string PerformanceOverlay::DeviceText() const {
    return fmt::format("{} · {} cores · {} MB RAM\n{} × {} px @ {:.0f} dpi{}{}", SDL_GetPlatform(), SDL_GetCPUCount(), SDL_GetSystemRAM(),
                       Screen::Width(), Screen::Height(), Screen::Dpi(), _renderer.empty() ? "" : "\n", _renderer);
}

std::string PerformanceOverlay::CurrentText() const {
    std::string text;
    // The newline goes before a line, not after it, so readouts that are off leave no blank line.
    auto line = [&text](const std::string& s) {
        if (!text.empty()) text += "\n";
        text += s;
    };
    if (_fps) line(fmt::format("{:.0f} FPS ({:.1f} ms, CPU {:.1f} ms)", _fpsValue, _frameMs, _cpuMs));
    if (_memory) line(fmt::format("Memory: {:.1f} MB", static_cast<double>(ResidentBytes()) / (1024.0 * 1024.0)));
    if (_device) line(DeviceText());
    return text;
}

void PerformanceOverlay::Update() {
    // The overlay measures real time on purpose: it reports how fast frames come, not game time.
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    bool refresh = false;
    const double window = static_cast<double>(now - _windowStart) / frequency;
    // One bit per readout, 0 to 7 in all; _shownFlags starts at -1, so the first Update always
    // refreshes.
    const int flags = (_fps ? 1 : 0) | (_memory ? 2 : 0) | (_device ? 4 : 0);
    if (window >= 0.5 || flags != _shownFlags) {
        _shownFlags = flags;
        refresh = true;
    }
    if (window >= 0.5) {
        // 30 frames in 0.5 s give 60 FPS and 16.7 ms; a window without frames gives 0 for all
        // three figures.
        _fpsValue = window > 0 ? static_cast<float>(_framesInWindow / window) : 0.0f;
        _frameMs = _framesInWindow > 0 ? static_cast<float>(window * 1000.0 / _framesInWindow) : 0.0f;
        // The main thread's own time: what a frame costs here, not how long it waited for the next.
        const double cpu = ThreadCpuMs();
        _cpuMs = _framesInWindow > 0 ? static_cast<float>((cpu - _windowCpu) / _framesInWindow) : 0.0f;
        _windowCpu = cpu;
        _framesInWindow = 0;
        _windowStart = now;
    }
    _lastCounter = now;
    // Refreshing twice a second keeps the text readable and its texture cached in between.
    if (refresh && _label) _label->SetText(CurrentText());
}

}  // namespace tilvo::engine
