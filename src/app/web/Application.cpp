// The game's run in a browser page: the same window, renderer, scene and composition as the
// desktop's, stepped by the browser's frame callback (emscripten_set_main_loop) instead of a loop
// of our own, since a page must hand control back after every frame. The data folder is IndexedDB
// (mounted and loaded by the page before main runs); the backend is the page's own origin unless
// ?backend= names another. Script lines come from the page (window.tilvo.push) and run in order,
// each played by a ScriptHost as the desktop plays a script file.
#include "app/Application.h"

#include "app/GameComposition.h"
#include "app/GameStage.h"
#include "app/InterfaceDump.h"
#include "app/ScriptHost.h"
#include "backend/Environment.h"
#include "game/GameManager.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/platform/InputBridge.h"
#include "engine/platform/PerformanceOverlay.h"
#include "engine/platform/Window.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/Scene.h"
#include "persistence/UserFolders.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

namespace tilvo {

using namespace engine;

namespace {
constexpr float ScriptStep = 1.0f / 60.0f;  // script lines step the game as the desktop's player does
constexpr float LongestStep = 0.1f;         // a stalled frame (a hidden tab) must not fling the game forward
constexpr const char* DataFolder = "/data";  // IndexedDB, mounted by the page
constexpr const char* ContentFolder = "/content";
constexpr const char* FontFolder = "/fonts";

// The script lines the page queued, one parsed line at a time.
struct PageScript {
    std::deque<std::string> lines;
    std::unique_ptr<ScriptHost> current;
    std::string output;  // the last dump-ui's text
    int frames = 0;
    std::string error;
};
PageScript& Page() {
    static PageScript script;
    return script;
}

std::string PageBackend() {
    // A ?backend= of the page's address, else the page's own origin (the backend serves the page).
    const char* url = emscripten_run_script_string(
        "(function(){var b=new URLSearchParams(location.search).get('backend');return b||location.origin;})()");
    return url ? url : "";
}
}  // namespace

struct Application::State {
    GameStage stage;
    bool firstFramePresented = false;
    bool startUpReported = false;
    Uint64 last = 0;
    bool paused = false;

    void Frame();  // one step of the game, drawn when the screen changed
};

Application::Application(AppOptions options) : _options(std::move(options)), _state(std::make_unique<State>()) {}

Application::~Application() {
    emscripten_cancel_main_loop();
    _state->stage.Close();
    SDL_Quit();
}

int Application::Run() {
    State& s = *_state;
    PrepareGameAudio();
    const std::string backend = _options.backendUrl.empty() ? PageBackend() : _options.backendUrl;
    if (!backend.empty()) s.stage.UseBackend(backend);
    const UserFolders folders = UserFolders::InOne(DataFolder);
    std::error_code ec;
    std::filesystem::create_directories(folders.data, ec);
    Log::InfoText("Data folder: " + folders.data.string());

    // The canvas as the page lays it out (CSS pixels); SDL follows it there on every resize and
    // orientation change, at the device's pixel ratio.
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    WindowOptions windowOptions;
    windowOptions.width = cssWidth > 0 ? static_cast<int>(cssWidth) : _options.windowWidth;
    windowOptions.height = cssHeight > 0 ? static_cast<int>(cssHeight) : _options.windowHeight;
    windowOptions.vsync = true;  // the browser paces the frames
    windowOptions.gles = true;   // WebGL 2 is OpenGL ES 3.0
    windowOptions.multisample = _options.multisample >= 0 ? _options.multisample : 4;
    if (!s.stage.OpenWindow(windowOptions) || !s.stage.CreateRenderer(FontFolder)) return 1;
    EngineRuntimeOptions runtimeOptions;
    runtimeOptions.AudioOutput = true;
    runtimeOptions.ContentRoot = ContentFolder;
    s.stage.Compose(folders, runtimeOptions);
    s.last = SDL_GetPerformanceCounter();

    // The page's frame callback, at the display's rate; the state lives on the heap past Run().
    emscripten_set_main_loop_arg([](void* state) { static_cast<State*>(state)->Frame(); }, &s, 0, false);
    return 0;
}

void Application::State::Frame() {
    State& s = *this;
    Window& window = stage.GetWindow();
    GlRenderer& renderer = stage.Renderer();
    Scene& scene = stage.GetScene();
    PageScript& script = Page();
    std::vector<InputEvent> events;
    window.PollEvents(events);
    Environment::SetRefreshRate(window.RefreshRate());
    for (const InputEvent& e : events) s.stage.OnWindowEvent(e, s.paused);

    // The next queued line becomes the script being played once the one before it is done.
    while (!script.current && !script.lines.empty()) {
        std::string why;
        auto commands = tilvo::Script::Parse(script.lines.front(), why);
        script.lines.pop_front();
        if (!commands) {
            Log::ErrorText("tilvo: " + why);
            script.error = why;
            continue;
        }
        if (commands->empty()) continue;
        script.current = std::make_unique<ScriptHost>(std::move(*commands));
        script.current->Attach(window, renderer, scene, stage.Game());
        script.error.clear();  // error() tells of the line played last
    }

    float dt = ScriptStep;
    ScriptPlayer::Step step;
    const Uint64 now = SDL_GetPerformanceCounter();
    const ScriptHost* host = script.current.get();  // the line this step plays, if any
    std::unique_ptr<ScriptHost> failed;              // a line that failed this step, kept for its dumps
    if (script.current) {
        step = script.current->Next(ScriptStep);
        if (!step.error.empty()) {
            Log::ErrorText("tilvo: " + step.error);
            script.error = step.error;
            failed = std::move(script.current);
        }
        for (auto& e : step.events) events.push_back(std::move(e));
    } else {
        dt = std::clamp(static_cast<float>(static_cast<double>(now - s.last) / static_cast<double>(SDL_GetPerformanceFrequency())), 0.0f,
                        LongestStep);
    }
    s.last = now;
    if (s.paused && !script.current) return;

    for (const InputEvent& e : events) DeliverInput(e, s.stage.Runtime().GetInput());
    scene.Frame(dt);
    const bool draw = renderer.Prepare(scene) || !s.firstFramePresented || !step.screenshots.empty();
    if (draw) {
        renderer.Draw();
        // The page takes its own pictures of the canvas; a script's screenshot line only marks the frame.
        for (const std::string& path : step.screenshots) Log::InfoText("Screenshot: " + path + " (the page captures the canvas)");
        window.Swap();
        s.stage.Overlay().FramePresented();
        ++script.frames;
        if (!s.firstFramePresented) {
            s.firstFramePresented = true;
            EM_ASM({
                if (window.tilvo) window.tilvo.firstFrameMs = performance.now();
            });
            Log::InfoText("First frame presented");
        }
    }
    // Ready once start-up has reached the main menu: what a harness's first line can count on.
    if (!s.startUpReported && s.firstFramePresented && s.stage.Game().gameManager && s.stage.Game().gameManager->StartUpDone()) {
        s.startUpReported = true;
        EM_ASM({
            if (window.tilvo) window.tilvo.ready = true;
        });
        Log::InfoText("Start-up done");
    }
    for (const std::string& path : step.interfaceDumps) {
        InterfaceSnapshot shown = host->Snapshot();
        shown.framesPresented = script.frames;
        int w = 1, h = 1;
        SDL_GetWindowSize(window.Native(), &w, &h);
        script.output = InterfaceDump::ToJson(shown, Vector2(static_cast<float>(w), static_cast<float>(h)));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << script.output;
        Log::InfoText("Interface dump: " + path);
    }
    if (script.current && (step.quit || script.current->Finished())) script.current.reset();
    GameStage::ServePlatformRequests();
}

}  // namespace tilvo

// The page's side of the script verbs (window.tilvo in the page's shell).
extern "C" {
EMSCRIPTEN_KEEPALIVE void tilvo_push(const char* line) { tilvo::Page().lines.emplace_back(line ? line : ""); }
EMSCRIPTEN_KEEPALIVE int tilvo_pending() {
    const auto& script = tilvo::Page();
    return static_cast<int>(script.lines.size()) + (script.current ? 1 : 0);
}
EMSCRIPTEN_KEEPALIVE const char* tilvo_output() { return tilvo::Page().output.c_str(); }
EMSCRIPTEN_KEEPALIVE int tilvo_frames() { return tilvo::Page().frames; }
EMSCRIPTEN_KEEPALIVE const char* tilvo_error() { return tilvo::Page().error.c_str(); }
}
