// What every composer of the game scene is handed: the scene, the canvas the screens draw on, the
// screen manager's object (each screen's component sits on it) and the game scene composed so far.
#pragma once

#include "app/GameScene.h"

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

struct CompositionContext {
    engine::Scene& scene;
    engine::GameObject& screensCanvas;  // also carries the arrangement that fits a screen to portrait or landscape
    engine::GameObject& screens;        // the screen manager's object
    GameScene& game;                    // filled in as the composition goes; a composer reads what was made before it
};

}  // namespace tilvo
