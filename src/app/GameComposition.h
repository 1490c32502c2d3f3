// The game scene as an editor would have authored it: camera and light, the game manager's
// object with its sibling managers, the screen manager with the screens, the web helper and
// the URL cache, the board parent, the tap input with its piece-selected event and listener,
// the orbit camera and the in-game display.
#pragma once

#include "app/GameScene.h"
#include "assets/BoardCatalogue.h"
#include "assets/ThemeSO.h"

#include <memory>
#include <vector>

namespace tilvo {

namespace engine {
class Scene;
}  // namespace engine

// Starts drawing the game's sounds on a worker thread, so they are ready when the scene is
// composed; without it the composition draws them itself.
void PrepareGameAudio();

// Builds the scene; the engine runtime (input, gestures, events, tweens) must already exist.
GameScene ComposeGameScene(engine::Scene& scene, std::vector<std::shared_ptr<ThemeSO>> themes,
                           std::vector<std::shared_ptr<BoardSO>> boards);

}  // namespace tilvo
