// The my-scores screen as authored: a card with the theme stepper over the four bests and a
// close button, sliding up from below. One arrangement serves portrait and landscape.
#pragma once

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

class GameManager;
class MyScoresScreen;

// Adds the screen to `screenObject` (the screen manager's), its interface under `canvas`.
MyScoresScreen& ComposeMyScores(engine::Scene& scene, engine::GameObject& screenObject, engine::GameObject& canvas,
                                GameManager& gameManager);

}  // namespace tilvo
