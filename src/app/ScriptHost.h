// What a scripted run adds to the game's run: the script read from its file, the scene's pieces
// and interface elements found for its verbs, and the screenshots and interface dumps it asks for.
// The run's loop asks it for each fixed step's input and hands it the frame it drew.
#pragma once

#include "app/ScriptPlayer.h"

#include <memory>
#include <string>

namespace tilvo {

namespace engine {
class GlRenderer;
class Scene;
class Window;
}  // namespace engine

struct GameScene;
struct InterfaceSnapshot;

class ScriptHost {
public:
    // The script in `file`; none, with the error logged, when it cannot be read or parsed.
    static std::unique_ptr<ScriptHost> Load(const std::string& file);

    explicit ScriptHost(std::vector<ScriptCommand> commands) : _player(std::move(commands)) {}

    // Once the scene is composed: what the verbs find pieces and elements in.
    void Attach(engine::Window& window, engine::GlRenderer& renderer, engine::Scene& scene, const GameScene& game);

    ScriptPlayer::Step Next(float deltaTime);                                   // the input of one fixed step
    bool Finished() const { return _player.Finished(); }
    bool SaveScreenshots(const ScriptPlayer::Step& step) const;                 // after the step's frame is drawn, before it is shown
    bool SaveInterfaceDumps(const ScriptPlayer::Step& step, int framesPresented) const;  // after the step
    InterfaceSnapshot Snapshot() const;  // what a dump-ui writes and a tap-ui looks in

private:

    ScriptPlayer _player;
    engine::Window* _window = nullptr;
    engine::GlRenderer* _renderer = nullptr;
    engine::Scene* _scene = nullptr;
    const GameScene* _game = nullptr;
};

}  // namespace tilvo
