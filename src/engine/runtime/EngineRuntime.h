// The engine services a game scene runs with, created in the order their frame hooks must run:
// web request completions, input, gestures, interface pointer events, ended songs (before
// Update), tweens, then contacts (after Update).
// The window app and the headless tests both build one next to their scene; only the app asks
// for the real sound output.
#pragma once

#include "engine/audio/AudioSystem.h"
#include "engine/events/EventSystem.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/input/Input.h"
#include "engine/net/WebRequests.h"
#include "engine/physics/ContactSystem.h"
#include "engine/scene/Scene.h"
#include "engine/services/AssetLoader.h"
#include "engine/services/RemoteConfig.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/PointerRouter.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tilvo::engine {

struct EngineRuntimeOptions {
    bool Network = true;                  // web requests and the remote configuration
    RemoteConfigSettings Config{};        // where the configuration comes from and is cached
    WebRequestSettings Web{};
    bool AudioOutput = false;             // the real sound output; otherwise the null device (headless, tests)
    std::filesystem::path ContentRoot{};  // built content (asset groups); empty: no asset loader
    std::string DownloadHost{};           // groups beyond "builtin" come from there ...
    std::filesystem::path AssetCache{};   // ... and are kept here; empty: every group from ContentRoot
    AssetDownloadLimits AssetLimits{};
};

class EngineRuntime {
public:
    explicit EngineRuntime(Scene& scene, EngineRuntimeOptions options = {});
    ~EngineRuntime();  // unregisters every service it registered
    EngineRuntime(const EngineRuntime&) = delete;
    EngineRuntime& operator=(const EngineRuntime&) = delete;

    Input& GetInput() { return *_input; }
    WebRequests* GetWebRequests() { return _web.get(); }
    AudioSystem& GetAudio() { return *_audio; }

private:
    Scene* _scene;
    std::unique_ptr<WebRequests> _web;
    std::unique_ptr<RemoteConfig> _config;
    int _webHook = 0;
    std::unique_ptr<Input> _input;
    std::unique_ptr<EventSystem> _eventSystem;
    std::unique_ptr<GestureSystem> _gestures;
    std::unique_ptr<PointerRouter> _pointers;
    std::unique_ptr<TweenManager> _tweens;
    std::unique_ptr<ContactSystem> _contacts;
    std::unique_ptr<AssetLoader> _assets;
    std::unique_ptr<AudioSystem> _audio;
};

}  // namespace tilvo::engine
