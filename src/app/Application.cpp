#include "app/Application.h"

#include "app/FramePacer.h"
#include "app/GameComposition.h"
#include "app/GameStage.h"
#include "app/InstallLayout.h"
#include "app/Screenshot.h"
#include "app/ScriptHost.h"
#include "BuildSettings.h"
#include "backend/Environment.h"
#include "identity/IdentitySettings.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Services.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/net/PictureDecoder.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/platform/InputBridge.h"
#include "engine/platform/PerformanceOverlay.h"
#include "engine/platform/Window.h"
#include "engine/scene/Scene.h"
#include "model/GameSettings.h"
#include "persistence/UserFolders.h"
#include "persistence/ComfortSettings.h"
#include "screens/OptionsScreen.h"

#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tilvo {

using namespace engine;

namespace {
constexpr float ScriptStep = 1.0f / 60.0f;
// Scripted runs without a frame limit are checks: they draw the frames the script looks at
// (screenshots) and, of the frames that changed, one in this many, which keeps the drawing path
// in use at a fraction of software GL's cost. Every frame is still updated at the fixed step.
constexpr int ScriptDrawEvery = 6;
constexpr float LongestStep = 0.1f;  // a stalled frame must not fling the game forward
constexpr int IdleWaitMs = 250;      // minimised: how long one sleep on the event queue lasts at most

// F11 and Alt+Enter: the window fills the display or leaves it; the choice is kept with the
// comfort options, so the next start opens the same way.
bool IsFullscreenKey(const InputEvent& e) {
    return e.kind == InputEvent::Kind::KeyDown && (e.key == "F11" || e.key == EventTranslator::FullscreenChord);
}
void ToggleFullscreen(Window& window, OptionsScreen* options) {
    const bool on = !window.IsFullscreen();
    if (!window.SetFullscreen(on)) return;
    Log::InfoText(std::string("Fullscreen: ") + (on ? "True" : "False"));
    if (options) options->SetFullscreen(on);
}

// The game's icon on its window, from the built content (the 64-pixel one).
void SetWindowIcon(Window& window, const std::filesystem::path& content) {
    const std::filesystem::path file = content / "icons" / "tilvo.png";
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    Image icon;
    std::string why;
    if (!in || !PictureDecoder::Decode(bytes.str(), icon, why)) {
        Log::WarningText("No window icon: " + file.string() + (why.empty() ? "" : " " + why));
        return;
    }
    window.SetIcon(icon);
}

// Frames presented and the CPU they took, for the log lines the benchmarks read. The rate counts
// only intervals between frames drawn at consecutive steps: a still screen draws nothing, and the
// pause before it moves again is no late frame. Stalls (a frame interval of a tenth of a second
// or more: loading a board, the driver compiling its shaders) are counted apart, so the rate
// outside them shows what the limiter holds.
class FrameClock {
public:
    explicit FrameClock(std::chrono::nanoseconds period) : _period(period) {}
    void Step(bool drawn) {
        ++_steps;
        if (!drawn) {
            _drewLast = false;
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID), process = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        if (_drewLast) {
            const auto interval = now - _last;
            ++_intervals;
            _moving += interval;
            _threadCpu += thread - _lastThread;
            _processCpu += process - _lastProcess;
            if (interval >= Stall) {
                ++_stalls;
                _stalled += interval;
            } else if (_period.count() > 0 && interval > _period * 3 / 2) {
                ++_late;
            }
            _longest = std::max(_longest, interval);
        }
        ++_drawn;
        _drewLast = true;
        _last = now;
        _lastThread = thread;
        _lastProcess = process;
    }
    int Drawn() const { return _drawn; }
    void Report() const {
        Log::InfoText(fmt::format("Frames drawn: {} of {} steps; the others showed nothing new", _drawn, _steps));
        if (_intervals == 0) return;
        const int n = _intervals;
        const double seconds = std::chrono::duration<double>(_moving).count();
        const double steady = seconds - std::chrono::duration<double>(_stalled).count();
        Log::InfoText(fmt::format("Frames: {} in {:.2f} s ({:.1f} a second); CPU per frame {:.2f} ms on the main thread, {:.2f} ms in all", n,
                                  seconds, n / seconds, _threadCpu / n, _processCpu / n));
        Log::InfoText(fmt::format("Frame pacing: {:.1f} a second outside {} stalls ({:.2f} s); {} frames late by half a frame or more; longest {:.1f} ms",
                                  steady > 0 ? (n - _stalls) / steady : 0.0, _stalls, seconds - steady, _late,
                                  std::chrono::duration<double, std::milli>(_longest).count()));
    }

private:
    static constexpr std::chrono::milliseconds Stall{100};
    static double CpuMs(clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    std::chrono::nanoseconds _period;
    int _steps = 0, _drawn = 0, _intervals = 0, _stalls = 0, _late = 0;
    bool _drewLast = false;
    std::chrono::steady_clock::time_point _last;
    std::chrono::steady_clock::duration _moving{0}, _stalled{0}, _longest{0};
    double _lastThread = 0, _lastProcess = 0, _threadCpu = 0, _processCpu = 0;
};

}  // namespace

struct Application::State {
    GameSettings settings;  // the run's settings, handed to the game through engine::Services
    std::optional<IdentitySettings> identitySettings;  // registered while the run lasts, when pointed at another sign-in provider
    GameStage stage;
    std::string dataDir;
    int screenshotCount = 0;
    bool firstFramePresented = false;
};

Application::Application(AppOptions options) : _options(std::move(options)), _state(std::make_unique<State>()) {}

Application::~Application() {
    _state->stage.Close();
    if (_state->identitySettings) Services::Clear<IdentitySettings>(&*_state->identitySettings);
    Services::Clear<GameSettings>(&_state->settings);
    SDL_Quit();
}

int Application::Run() {
    State& s = *_state;
    const auto started = std::chrono::steady_clock::now();
    Services::Set<GameSettings>(&s.settings);
    PrepareGameAudio();  // the sounds are drawn while the window and the GL driver come up
    std::unique_ptr<ScriptHost> player;
    if (!_options.scriptFile.empty()) {
        player = ScriptHost::Load(_options.scriptFile);
        if (!player) return 2;
    }

    if (!_options.backendUrl.empty()) s.stage.UseBackend(_options.backendUrl);

    if (!_options.identityProvider.empty() || !_options.fbAppId.empty()) {
        s.identitySettings = _options.identityProvider.empty() ? IdentitySettings::Build()
                                                               : IdentitySettings::ForProvider(_options.identityProvider);
        if (!_options.fbAppId.empty()) s.identitySettings->FacebookAppId = _options.fbAppId;
        Services::Set<IdentitySettings>(&*s.identitySettings);
        Log::InfoText("Sign-in provider: " + s.identitySettings->FacebookGraphUrl);
    }

    // The player's folders by the XDG rules, the same however the game is started; --data-dir
    // puts all three in one folder.
    const UserFolders folders = _options.dataDir.empty() ? UserFolders::ForUser() : UserFolders::InOne(_options.dataDir);
    if (_options.dataDir.empty()) folders.TakeOverEarlierFolders([](const char* name) -> const char* { return std::getenv(name); });
    s.dataDir = folders.data.string();
    std::error_code ec;
    std::filesystem::create_directories(folders.data, ec);
    Log::InfoText("Data folder: " + s.dataDir);
    Log::InfoText("Config folder: " + folders.config.string());
    Log::InfoText("Cache folder: " + folders.cache.string());

    WindowOptions windowOptions;
    windowOptions.width = _options.windowWidth;
    windowOptions.height = _options.windowHeight;
    windowOptions.vsync = !player && _options.vsync;  // scripted runs go as fast as they can
    windowOptions.gles = _options.gles;
    windowOptions.fullscreen = _options.fullscreen || ComfortSettings::Load(folders.config).fullscreen;
    // Smooth edges cost software GL (no GPU) more than a phone's frame allows: off there unless asked.
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    windowOptions.multisample = _options.multisample >= 0 ? _options.multisample : (software && *software && *software != '0') ? 0 : 4;
    if (!s.stage.OpenWindow(windowOptions)) return 1;
    Window& window = s.stage.GetWindow();
    SetWindowIcon(window, _options.contentDir.empty() ? InstallLayout::ForThisBinary().content : std::filesystem::path(_options.contentDir));
    if (!_options.openUrl.empty()) Environment::SetOpenUrl(_options.openUrl);
    const InstallLayout& layout = InstallLayout::ForThisBinary();
    if (!s.stage.CreateRenderer(!_options.fontDir.empty() ? _options.fontDir : layout.fonts.string())) return 1;
    GlRenderer& renderer = s.stage.Renderer();

    EngineRuntimeOptions runtimeOptions;
    runtimeOptions.AudioOutput = !player;  // scripted runs are checks: they never open a sound device
    runtimeOptions.ContentRoot = _options.contentDir.empty() ? layout.content : std::filesystem::path(_options.contentDir);
    Log::InfoText("Content folder: " + runtimeOptions.ContentRoot.string());
    s.stage.Compose(folders, runtimeOptions);
    Scene& scene = s.stage.GetScene();
    PerformanceOverlay& overlay = s.stage.Overlay();

    if (player) player->Attach(window, renderer, scene, s.stage.Game());

    // The frame limiter sleeps until the next frame is due (vsync alone paces a display that has it).
    const int maxFps = _options.maxFps >= 0 ? _options.maxFps : player ? 0 : 60;
    const auto period = maxFps > 0 ? std::chrono::nanoseconds(1'000'000'000 / maxFps) : std::chrono::nanoseconds(0);
    // A step that draws nothing waits for the next one on the window's events, so input comes in
    // at once. Without a limit the display's refresh sets that moment (scripted check runs that
    // go as fast as they can never wait).
    const bool paced = !player || maxFps > 0;
    const auto stepPeriod = period.count() > 0 ? period : std::chrono::nanoseconds(1'000'000'000 / std::max(30, window.RefreshRate()));
    FramePacer pacer(stepPeriod, std::chrono::steady_clock::now());
    FrameClock frames(period);
    auto nextStep = std::chrono::steady_clock::now();

    Uint64 last = SDL_GetPerformanceCounter();
    int exitCode = 0;
    bool running = true;
    bool paused = false;     // minimised or in the background: no frames until it comes back
    bool drewLast = true;    // the last step presented a frame (else the loop waits at the top)
    int undrawnFrames = 0;   // scripted runs: frames updated since the last one drawn
    while (running) {
        std::vector<InputEvent> events;
        const bool idle = paused && !player;  // scripted runs keep their fixed step
        if (idle) {
            window.WaitEvents(events, IdleWaitMs);
        } else if (!drewLast && paced) {
            // Nothing changed on the screen last step: sleep until the next step or the first event.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextStep - std::chrono::steady_clock::now());
            if (wait.count() > 0) window.WaitEvents(events, static_cast<int>(wait.count()));
            if (events.empty()) {
                FramePacer::SleepUntil(nextStep);  // the part of a millisecond the wait leaves
                window.PollEvents(events);
            }
        } else {
            window.PollEvents(events);
        }
        Environment::SetRefreshRate(window.RefreshRate());  // follows the window to another display or mode
        bool wantScreenshot = false;
        for (const InputEvent& e : events) {
            if (e.kind == InputEvent::Kind::Quit)
                running = false;
            else
                s.stage.OnWindowEvent(e, paused);
        }
        if (!running) break;
        if (paused && !window.IsMinimised()) {  // a restore whose event never came must not leave the game asleep
            paused = false;
            s.stage.Resume();
        }
        if (paused && !player) {
            last = SDL_GetPerformanceCounter();  // the time spent away is no frame's step
            continue;
        }

        float dt = ScriptStep;
        ScriptPlayer::Step step;
        if (player) {
            // Window input still counts in scripted runs, but the script's comes after it.
            step = player->Next(ScriptStep);
            if (!step.error.empty()) {
                Log::ErrorText("tilvo: " + step.error);
                exitCode = 3;
                break;
            }
            for (auto& e : step.events) events.push_back(std::move(e));
        } else {
            const Uint64 now = SDL_GetPerformanceCounter();
            dt = std::clamp(static_cast<float>(static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency())), 0.0f, LongestStep);
            last = now;
        }
        if (std::any_of(events.begin(), events.end(), IsFullscreenKey)) ToggleFullscreen(window, s.stage.Game().options);
        for (const InputEvent& e : events) {
            DeliverInput(e, s.stage.Runtime().GetInput());
            if (!build::DeveloperShortcuts || e.kind != InputEvent::Kind::KeyDown) continue;
            // Developer keys of the window itself, in developer builds only; the player's keys
            // (arrows, Enter, Space, Escape, W/A/S/D, +/-) never use them.
            if (e.key == "F12") wantScreenshot = true;
            if (e.key == "F1") overlay.SetFpsCounterEnabled(!overlay.FpsCounterEnabled());
            if (e.key == "F2") overlay.SetMemoryCounterEnabled(!overlay.MemoryCounterEnabled());
            if (e.key == "F3") overlay.SetDeviceInfoEnabled(!overlay.DeviceInfoEnabled());
        }
        scene.Frame(dt);
        // The game's time and its per-frame work went on above; drawing and presenting wait for a
        // change on the screen. A screenshot is always of a frame drawn for it.
        const bool shoot = wantScreenshot || !step.screenshots.empty();
        bool draw = !s.firstFramePresented || shoot;
        if (paced) {
            draw = renderer.Prepare(scene) || draw;
        } else if (draw || ++undrawnFrames >= ScriptDrawEvery) {
            // Scripted checks at full speed draw the frames the script looks at, and a changed one
            // in every few besides, which keeps the drawing path in use at a fraction of its cost.
            draw = renderer.Prepare(scene) || draw;
        }
        if (draw) {
            undrawnFrames = 0;
            renderer.Draw();

            if (wantScreenshot && !s.dataDir.empty()) {
                const std::string dir = s.dataDir + "/screenshots";
                std::filesystem::create_directories(dir, ec);
                SaveFrame(renderer, dir + "/tilvo-" + std::to_string(++s.screenshotCount) + "-" + std::to_string(SDL_GetTicks()) + ".png");
            }
            if (player && !player->SaveScreenshots(step)) exitCode = 4;
            window.Swap();
            overlay.FramePresented();
            if (!s.firstFramePresented) {
                // The start-up benchmark reads this line: the wall clock's moment, and the time since start.
                s.firstFramePresented = true;
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                const double at = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
                Log::InfoText(fmt::format("First frame presented: {:.1f} ms after start (at {:.6f})", ms, at));
            }
        }
        frames.Step(draw);
        drewLast = draw;
        // The dumps read the scene, not the pixels: they need no frame of their own.
        if (player && !player->SaveInterfaceDumps(step, frames.Drawn())) exitCode = 4;
        if (paced) {
            nextStep = pacer.Next(std::chrono::steady_clock::now());
            if (draw && maxFps > 0) FramePacer::SleepUntil(nextStep);
        }
        if (player && (step.quit || player->Finished())) running = false;
        if (exitCode != 0) running = false;
        if (Platform::QuitRequested()) running = false;  // the game asked to end the app
        GameStage::ServePlatformRequests();
    }
    frames.Report();
    return exitCode;
}

}  // namespace tilvo
