// What every run of the game stands on, on the desktop and in a browser page alike: the window,
// its renderer, the scene with the engine's runtime, the performance readouts and the game's
// composition, brought up in the order they need one another and torn down in reverse while the
// GL context still lives. Each Application keeps only its own frame loop around it.
#pragma once

#include "app/GameScene.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/platform/InputEvent.h"
#include "engine/platform/PerformanceOverlay.h"
#include "engine/platform/Window.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/Scene.h"
#include "engine/services/ServiceUrls.h"
#include "persistence/UserFolders.h"

#include <memory>
#include <optional>
#include <string>

namespace tilvo {

class GameStage {
public:
    GameStage() = default;
    ~GameStage();
    GameStage(const GameStage&) = delete;
    GameStage& operator=(const GameStage&) = delete;

    // Points the game at another backend for as long as the stage lasts.
    void UseBackend(const std::string& url);
    // Each step logs "tilvo: <why>" and returns false when it fails.
    bool OpenWindow(const engine::WindowOptions& options);
    bool CreateRenderer(const std::string& fontDir);  // empty: the renderer's own fonts
    // The save folders, the scene and its runtime (caches in the folders, downloads from the
    // current backend), the readouts and the game itself.
    void Compose(const UserFolders& folders, engine::EngineRuntimeOptions runtimeOptions);
    // Focus, pause and resume go to the scene; a resume or a changed window draws anew.
    void OnWindowEvent(const engine::InputEvent& e, bool& paused);
    void Resume();  // leaves a pause: the scene hears of it and the next frame is drawn whole
    // What the game asked the platform for during a frame: pages to open, text to copy.
    static void ServePlatformRequests();
    void Close();  // the teardown, ahead of what the caller still has to clear after it

    engine::Window& GetWindow() { return *_window; }
    engine::GlRenderer& Renderer() { return *_renderer; }
    engine::Scene& GetScene() { return *_scene; }
    engine::EngineRuntime& Runtime() { return *_runtime; }
    engine::PerformanceOverlay& Overlay() { return *_overlay; }
    GameScene& Game() { return _game; }

private:
    std::optional<engine::ServiceUrls> _serviceUrls;
    std::unique_ptr<engine::Window> _window;
    std::unique_ptr<engine::GlRenderer> _renderer;
    std::unique_ptr<engine::Scene> _scene;
    std::unique_ptr<engine::EngineRuntime> _runtime;  // input, gestures, events, tweens, web requests
    engine::PerformanceOverlay* _overlay = nullptr;
    GameScene _game;
};

}  // namespace tilvo
