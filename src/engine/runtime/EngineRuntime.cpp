/*
 * Builds the engine services around one scene and takes them down again in the opposite order.
 * Later services receive references or pointers to earlier ones, so the order of construction is
 * also the order of dependency. Web requests, configuration and audio are also published through
 * Services, and the destructor withdraws each before freeing it. The scene is borrowed and must
 * outlive the runtime.
 */
#include "engine/runtime/EngineRuntime.h"

#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"

namespace tilvo::engine {

EngineRuntime::EngineRuntime(Scene& scene, EngineRuntimeOptions options) : _scene(&scene) {
    // Without Network both pointers stay null, and GetWebRequests and GetRemoteConfig return null.
    if (options.Network) {
        _web = std::make_unique<WebRequests>(options.Web);
        Services::Set<WebRequests>(_web.get());
        _config = std::make_unique<RemoteConfig>(*_web, options.Config);
        Services::Set<RemoteConfig>(_config.get());
        // Completions land before input and Update, so callbacks see a consistent frame.
        _webHook = scene.AddFrameHook(FramePhase::BeforeUpdate, [web = _web.get()] { web->Poll(); });
    }
    _input = std::make_unique<Input>(scene);
    _eventSystem = std::make_unique<EventSystem>();
    _gestures = std::make_unique<GestureSystem>(scene, *_input);
    // Its touch guard registers before any component's recogniser, so it sees every frame first.
    _pointers = std::make_unique<PointerRouter>(scene, *_input, _gestures.get());
    _tweens = std::make_unique<TweenManager>(scene);
    _contacts = std::make_unique<ContactSystem>(scene);  // after the tweens: contacts see where they moved things
    if (!options.ContentRoot.empty())
        _assets = std::make_unique<AssetLoader>(scene, AssetLoaderSettings{options.ContentRoot, options.DownloadHost, options.AssetCache, options.AssetLimits});
    std::unique_ptr<AudioDevice> audioDevice;
    if (options.AudioOutput) {
        std::string error;
        audioDevice = SdlAudioDevice::Open(error);
        if (!audioDevice) Log::WarningText("Audio: no sound output (" + error + "); playing silently");
    }
    // Covers both an output that was not asked for and one that failed to open, so AudioSystem
    // gets a device either way.
    if (!audioDevice) audioDevice = std::make_unique<NullAudioDevice>();
    _audio = std::make_unique<AudioSystem>(scene, std::move(audioDevice));
    Services::Set<AudioSystem>(_audio.get());
}

EngineRuntime::~EngineRuntime() {
    _assets.reset();
    Services::Clear<AudioSystem>(_audio.get());
    _audio.reset();
    _contacts.reset();
    _tweens.reset();
    _pointers.reset();
    _gestures.reset();
    _eventSystem.reset();
    _input.reset();
    // The hook captured a raw pointer to the web requests, so it has to leave the scene before
    // they are freed. Zero means no hook was added.
    if (_webHook) _scene->RemoveFrameHook(_webHook);
    if (_config) Services::Clear<RemoteConfig>(_config.get());
    _config.reset();
    if (_web) Services::Clear<WebRequests>(_web.get());
    _web.reset();
}

}  // namespace tilvo::engine
