/*
 * Brings up and tears down what a run of the game needs, and passes window events and platform
 * requests between the system and the scene. OpenWindow comes first, then CreateRenderer, which
 * asks the window for its GL flavour, then Compose, which reads the renderer's description.
 * UseBackend is optional but has to precede Compose, where the download host is read. Events may
 * be passed on only after Compose, because they use the scene unchecked.
 */
#include "app/GameStage.h"

#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "backend/Environment.h"
#include "board/PieceHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Services.h"
#include "engine/ui/TextLabel.h"
#include "model/GameMaster.h"
#include "persistence/SaveManager.h"

#include <SDL.h>

namespace tilvo {

using namespace engine;

GameStage::~GameStage() { Close(); }

// May run twice, as when the destructor follows an explicit call: the pointers are empty by then
// and the guards skip the rest.
void GameStage::Close() {
    if (_scene) {
        _scene->SendApplicationQuit();
        _scene->Shutdown();
    }
    // The runtime was built on a reference to the scene, so it goes first.
    _runtime.reset();
    _scene.reset();
    // The measure function holds a raw pointer to the renderer and must be gone before it.
    TextLabel::SetMeasure({});
    _renderer.reset();  // GL objects go while the context still lives
    _window.reset();
    // The registered pointer leads into this optional, so it is withdrawn before the value is
    // destroyed.
    if (_serviceUrls) Services::Clear<ServiceUrls>(&*_serviceUrls);
    _serviceUrls.reset();
}

void GameStage::UseBackend(const std::string& url) {
    _serviceUrls = ServiceUrls::ForBackend(url);
    Services::Set<ServiceUrls>(&*_serviceUrls);
    GameMaster::RestoreBuiltInSettings();  // its backend and analytics endpoints follow
    Log::InfoText("Backend: " + _serviceUrls->Backend);
}

bool GameStage::OpenWindow(const WindowOptions& options) {
    std::string error;
    _window = Window::Open(options, error);
    if (!_window) {
        Log::ErrorText("tilvo: " + error);
        return false;
    }
    Environment::SetRefreshRate(_window->RefreshRate());
    return true;
}

bool GameStage::CreateRenderer(const std::string& fontDir) {
    GlRendererOptions options;
    options.gles = _window->IsGles();
    options.pieceMaterial = PieceHelper::MaterialKeys();
    // With no folder given, the options keep their default fonts.
    if (!fontDir.empty()) {
        options.fonts.regular = fontDir + "/DejaVuSans.ttf";
        options.fonts.bold = fontDir + "/DejaVuSans-Bold.ttf";
    }
    std::string error;
    _renderer = GlRenderer::Create(options, error);
    if (!_renderer) {
        Log::ErrorText("tilvo: " + error);
        return false;
    }
    // Larger text fits its labels by the renderer's own measure.
    TextLabel::SetMeasure([renderer = _renderer.get()](const std::string& text, int pixels, bool bold) -> std::optional<Vector2> {
        // Measures by rendering the text and reading the texture's size; no texture means no
        // measure.
        const TexturePtr drawn = renderer->Text().Render(text, pixels, bold, TextJustify::Left);
        if (!drawn) return std::nullopt;
        return Vector2(static_cast<float>(drawn->Width()), static_cast<float>(drawn->Height()));
    });
    return true;
}

void GameStage::Compose(const UserFolders& folders, EngineRuntimeOptions runtimeOptions) {
    SaveManager::SetFolders(folders);
    _scene = std::make_unique<Scene>();
    _scene->MakeActive();
    // These three settings replace whatever the caller passed, in this function's own copy of the
    // options.
    runtimeOptions.Config.CacheFile = RemoteConfigSettings::CacheFileIn(folders.cache);
    runtimeOptions.DownloadHost = ServiceUrls::Current().DownloadHost;  // another backend moves the downloads too
    runtimeOptions.AssetCache = folders.cache / "content-cache";
    _runtime = std::make_unique<EngineRuntime>(*_scene, runtimeOptions);
    // The readouts first: the options screen switches them from the settings as it is composed.
    _overlay = &_scene->CreateObject("PerformanceOverlay").AddComponent<PerformanceOverlay>();
    _overlay->SetRendererDescription(_renderer->Description());
    _game = ComposeGameScene(*_scene, {}, GameBoards());  // the themes come from the content's asset groups
}

// The caller's paused flag changes on Paused and Resumed alone; losing focus leaves it as it was.
void GameStage::OnWindowEvent(const InputEvent& e, bool& paused) {
    switch (e.kind) {
    case InputEvent::Kind::FocusGained: _scene->SendApplicationFocus(true); break;
    case InputEvent::Kind::FocusLost: _scene->SendApplicationFocus(false); break;
    case InputEvent::Kind::Paused:
        paused = true;
        _scene->SendApplicationPause(true);
        break;
    case InputEvent::Kind::Resumed:
        paused = false;
        Resume();
        break;
    case InputEvent::Kind::Exposed:
    case InputEvent::Kind::Resized: _renderer->Invalidate(); break;
    default: break;
    }
}

void GameStage::Resume() {
    _scene->SendApplicationPause(false);
    _renderer->Invalidate();
}

void GameStage::ServePlatformRequests() {
    // SDL returns 0 on success. A page that fails to open is logged and the loop goes on to the
    // next.
    for (const std::string& url : Platform::TakeUrlsToOpen())
        if (SDL_OpenURL(url.c_str()) != 0) Log::WarningText("Cannot open " + url + ": " + SDL_GetError());
    if (const auto text = Platform::TakeClipboardRequest(); text && SDL_SetClipboardText(text->c_str()) != 0)
        Log::WarningText(std::string("Cannot copy to the clipboard: ") + SDL_GetError());
}

}  // namespace tilvo
