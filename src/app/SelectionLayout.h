// The selection screen as the scene authors it: Back and the title, one entry per board of the
// catalogue, the scrolling theme list, and Start wired to the game manager.
#pragma once

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

class BoardCatalogue;
class GameManager;
class SelectionScreen2;

// Adds the screen to `screensObject` (the screen manager's object) and its interface under
// `screensCanvas`, which also carries the arrangement that fits it to portrait or landscape.
SelectionScreen2& ComposeSelection(engine::Scene& scene, engine::GameObject& screensCanvas, engine::GameObject& screensObject,
                                   GameManager& manager, const BoardCatalogue& boards);

}  // namespace tilvo
