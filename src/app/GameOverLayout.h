// The game over screen as the scene authors it: the results card (theme, score, time, moves,
// best streak, each with its best beside it when this game fell short), Play Again and Main
// Menu wired to the game manager.
#pragma once

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

class GameManager;
class GameOverScreen;

// Adds the screen to `screensObject` (the screen manager's object) and its interface under
// `screensCanvas`, which also carries the arrangement that fits it to portrait or landscape.
GameOverScreen& ComposeGameOver(engine::Scene& scene, engine::GameObject& screensCanvas, engine::GameObject& screensObject,
                                GameManager& manager);

}  // namespace tilvo
