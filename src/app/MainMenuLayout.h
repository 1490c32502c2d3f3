// The main menu as the scene authors it: title, the player's name, Play and the other command
// buttons, the sign-in buttons, each wired to its game manager handler.
#pragma once

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

class GameManager;
class MainMenuScreen;

// Adds the screen to `screensObject` (the screen manager's object) and its interface under
// `screensCanvas`, which also carries the arrangement that fits it to portrait or landscape.
MainMenuScreen& ComposeMainMenu(engine::Scene& scene, engine::GameObject& screensCanvas, engine::GameObject& screensObject,
                                GameManager& manager);

}  // namespace tilvo
