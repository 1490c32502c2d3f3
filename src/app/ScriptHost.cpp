/*
 * Connects the script player, which knows only callbacks, to the live window, renderer and scene.
 * Load reads and parses the file, Attach must then supply the objects before Next or a save is
 * called, and Next builds the callbacks that turn script coordinates and names into screen points.
 * The step it returns goes back to the two save functions, which write the files it lists. Dumps
 * and tap-ui share Snapshot, so both see the interface through the same measurement.
 */
#include "app/ScriptHost.h"

#include "app/GameScene.h"
#include "app/InterfaceDump.h"
#include "app/PieceLocator.h"
#include "app/Screenshot.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/net/WebRequests.h"
#include "engine/platform/Window.h"
#include "engine/scene/Scene.h"
#include "engine/services/AssetLoader.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tilvo {

using namespace engine;

std::unique_ptr<ScriptHost> ScriptHost::Load(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        Log::ErrorText("tilvo: cannot read script " + file);
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto commands = Script::Parse(text.str(), error);
    if (!commands) {
        Log::ErrorText("tilvo: " + error);
        return nullptr;
    }
    return std::make_unique<ScriptHost>(std::move(*commands));
}

// Keeps plain pointers and owns none of these objects; they must outlive the calls made through
// this host.
void ScriptHost::Attach(Window& window, GlRenderer& renderer, Scene& scene, const GameScene& game) {
    _window = &window;
    _renderer = &renderer;
    _scene = &scene;
    _game = &game;
    // The services are looked up anew at each check, and one that is absent counts as quiet.
    _player.SetQuiet([] {
        const auto* web = Services::Get<WebRequests>();
        const auto* assets = AssetLoader::Current();
        return (!web || web->InFlight() == 0) && (!assets || !assets->Busy());
    });
}

ScriptPlayer::Step ScriptHost::Next(float deltaTime) {
    Window& window = *_window;
    Scene& scene = *_scene;
    // Scales window coordinates to drawable pixels and flips y. With an 800x600 window and a
    // 1600x1200 drawable, (100, 50) becomes (200, 1200 - 100) = (200, 1100).
    auto toScreen = [&window](float x, float y) {
        int w = 1, h = 1;
        SDL_GetWindowSize(window.Native(), &w, &h);
        const float sx = static_cast<float>(window.DrawableWidth()) / static_cast<float>(std::max(1, w));
        const float sy = static_cast<float>(window.DrawableHeight()) / static_cast<float>(std::max(1, h));
        return Vector2(x * sx, static_cast<float>(window.DrawableHeight()) - y * sy);
    };
    auto locate = [&scene](const std::string& name) { return LocatePiece(scene, name); };
    auto facing = [&scene](const std::string& name) { return PieceFacing(scene, name); };
    // Takes a fresh snapshot at each lookup, so the element is found where it is in this step. One
    // that would not take a tap only earns a warning; its centre is still returned.
    auto locateElement = [this](const std::string& name) -> std::optional<Vector2> {
        const InterfaceSnapshot shown = Snapshot();
        const InterfaceElement* element = InterfaceDump::Find(shown, name);
        if (!element) return std::nullopt;
        if (!element->interactable) Log::WarningText("tap-ui " + name + ": " + element->path + " is shown but would not take a tap now");
        return element->rect.Center();
    };
    return _player.Next(deltaTime, toScreen, locate, locateElement, facing);
}

InterfaceSnapshot ScriptHost::Snapshot() const {
    GlRenderer& renderer = *_renderer;
    auto measure = [&renderer](const std::string& text, int pixels, bool bold, TextAlignment alignment) -> std::optional<Vector2> {
        // The alignment counts row by row through three columns, so the remainder is the
        // horizontal part: 4 gives 1, the centre.
        const int column = static_cast<int>(alignment) % 3;
        const TexturePtr drawn =
            renderer.Text().Render(text, pixels, bold, column == 0 ? TextJustify::Left : column == 1 ? TextJustify::Center : TextJustify::Right);
        if (!drawn) return std::nullopt;
        return Vector2(static_cast<float>(drawn->Width()), static_cast<float>(drawn->Height()));
    };
    const Vector2 drawable{static_cast<float>(_window->DrawableWidth()), static_cast<float>(_window->DrawableHeight())};
    return InterfaceDump::Take(*_scene, _game->screenManager, drawable, measure);
}

bool ScriptHost::SaveScreenshots(const ScriptPlayer::Step& step) const {
    // A failed file does not stop the ones after it; the result is false if any failed.
    bool saved = true;
    for (const std::string& path : step.screenshots)
        if (!SaveFrame(*_renderer, path)) saved = false;
    return saved;
}

bool ScriptHost::SaveInterfaceDumps(const ScriptPlayer::Step& step, int framesPresented) const {
    bool saved = true;
    for (const std::string& path : step.interfaceDumps) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        InterfaceSnapshot shown = Snapshot();
        shown.framesPresented = framesPresented;
        int w = 1, h = 1;
        // The snapshot is in drawable pixels; the window's size goes along because a script's tap
        // coordinates are in window units.
        SDL_GetWindowSize(_window->Native(), &w, &h);
        file << InterfaceDump::ToJson(shown, Vector2(static_cast<float>(w), static_cast<float>(h)));
        // Flushing brings out buffered write errors before success is logged. A file that could
        // not be opened fails here as well.
        if (!file.flush()) {
            Log::ErrorText("Interface dump failed: " + path);
            saved = false;
            continue;
        }
        Log::InfoText("Interface dump: " + path);
    }
    return saved;
}

}  // namespace tilvo
