// Frame cost of the board: scene update plus draw submission on the CPU (the GPU's own work,
// glFinish and the swap, stay outside the timing). "CPU" is this thread's time; with software GL
// it includes the driver's vertex work, while "Time" also waits for its raster threads.
// Starts a private Xvfb when there is no display. The binary counts every operator new, so a
// frame's allocations in the draw path show as a counter (zero once the first frames are drawn).
#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "app/TestTheme.h"
#include "board/PieceHelper.h"
#include "game/GameManager.h"
#include "engine/runtime/EngineRuntime.h"
#include "model/GameMaster.h"
#include "persistence/SaveManager.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/events/EventSystem.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/scene/Scene.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
std::atomic<std::uint64_t> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// These frees pair with the mallocs above; the compiler cannot see that through operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace tilvo::engine;

namespace {
pid_t xvfb = 0;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A virtual display for machines without one (CI); software GL either way.
void EnsureDisplay() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) return;
    for (int n = 140; n < 170; ++n) {
        if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
        const std::string display = ":" + std::to_string(n);
        char xvfbName[] = "Xvfb", screen[] = "-screen", zero[] = "0", geometry[] = "1280x720x24", nolisten[] = "-nolisten", tcp[] = "tcp";
        std::string d = display;
        char* argv[] = {xvfbName, d.data(), screen, zero, geometry, nolisten, tcp, nullptr};
        if (posix_spawnp(&xvfb, "Xvfb", nullptr, nullptr, argv, environ) != 0) return;
        for (int i = 0; i < 50 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        setenv("DISPLAY", display.c_str(), 1);
        return;
    }
}

void StopDisplay() {
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
}

void RenderFrame(benchmark::State& state, int size, int multisample) {
    std::string error;
    WindowOptions options;
    options.width = 1280;
    options.height = 720;
    options.vsync = false;
    options.multisample = multisample;
    auto window = Window::Open(options, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    if (window->Samples() != multisample) {
        state.SkipWithError(("the display offers no " + std::to_string(multisample) + "x multisampling").c_str());
        return;
    }
    auto renderer = GlRenderer::Create({window->IsGles(), {}, tilvo::PieceHelper::MaterialKeys()}, error);
    if (!renderer) {
        state.SkipWithError(("no renderer: " + error).c_str());
        return;
    }
    {
        const auto folder = std::filesystem::temp_directory_path() / ("tilvo-render-bench-" + std::to_string(::getpid()));
        tilvo::SaveManager::SetDataFolder(folder);
        tilvo::SaveManager::ResetForTests();
        Scene scene;
        scene.MakeActive();
        EngineRuntime runtime(scene, {.Network = false});
        const tilvo::GameScene game =
            tilvo::ComposeGameScene(scene, {tilvo::GeneratedTheme(tilvo::GameSettings::Current().default_theme_id, 3 * size * size)},
                                    {tilvo::MakeCubeBoard(tilvo::GameMaster::GetStartingBoard(), "Bench", "Normal", size, size)});
        for (int i = 0; i < 2; ++i) scene.Frame(1.0f / 60.0f);  // start-up reaches the main menu
        game.gameManager->OnClickMainMenuPlay();  // the selection opens on the only board and theme
        game.gameManager->OnClickSelectionUIStart();
        for (int i = 0; i < 90; ++i) scene.Frame(1.0f / 60.0f);  // the menus slide away, the board grows in
        for (int i = 0; i < 3; ++i) {  // first frames upload meshes, pictures and text
            scene.Frame(1.0f / 60.0f);
            renderer->Render(scene);
            window->Swap();
        }
        double updateCpu = 0, buildCpu = 0, submitCpu = 0;
        std::uint64_t updateAllocations = 0, drawAllocations = 0;
        for (auto _ : state) {
            const double t0 = ThreadCpuMs();
            const std::uint64_t a0 = allocations.load(std::memory_order_relaxed);
            scene.Frame(1.0f / 60.0f);
            const double t1 = ThreadCpuMs();
            const std::uint64_t a1 = allocations.load(std::memory_order_relaxed);
            renderer->Render(scene);
            const double t2 = ThreadCpuMs();
            const std::uint64_t a2 = allocations.load(std::memory_order_relaxed);
            updateCpu += t1 - t0;
            submitCpu += t2 - t1;
            updateAllocations += a1 - a0;
            drawAllocations += a2 - a1;
            state.PauseTiming();
            {
                // The draw list's share of the submission, timed again on the same builder.
                const double b0 = ThreadCpuMs();
                renderer->Builder().Build(scene, {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())});
                buildCpu += ThreadCpuMs() - b0;
            }
            glFinish();  // software GL rasterises here: the GPU's work, not submission
            window->Swap();
            glFinish();
            state.ResumeTiming();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["update_ms"] = updateCpu / n;
        state.counters["render_ms"] = submitCpu / n;
        state.counters["build_ms"] = buildCpu / n;
        state.counters["draw_calls"] = renderer->LastFrame().drawCalls;
        state.counters["instances"] = renderer->LastFrame().instances;  // drawn per frame
        state.counters["culled"] = renderer->LastFrame().culled;        // behind the core, not submitted
        state.counters["draw_allocs"] = static_cast<double>(drawAllocations) / n;  // per frame, in Render
        state.counters["update_allocs"] = static_cast<double>(updateAllocations) / n;  // per frame, in the scene's step
        state.counters["samples"] = window->Samples();
        scene.Shutdown();
        tilvo::SaveManager::ResetForTests();
        std::filesystem::remove_all(folder);
    }
    renderer.reset();
    window.reset();
}
}  // namespace

BENCHMARK_CAPTURE(RenderFrame, 4x4, 4, 0)->Name("RenderFrame/4x4")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(RenderFrame, 10x10, 10, 0)->Name("RenderFrame/10x10")->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Smooth edges: the same frames with 4x multisampling (skipped where the display offers none).
BENCHMARK_CAPTURE(RenderFrame, 4x4_msaa4, 4, 4)->Name("RenderFrame/4x4/msaa4")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(RenderFrame, 10x10_msaa4, 10, 4)->Name("RenderFrame/10x10/msaa4")->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    Log::SetStderrEnabled(false);
    EnsureDisplay();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopDisplay();
    SDL_Quit();
    return 0;
}
