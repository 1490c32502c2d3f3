// The debug screen as authored: the account and connection text, close and (in developer
// builds) test buttons, arranged for portrait and landscape.
#pragma once

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

class DebugScreen;
class GameManager;

// Adds the DebugScreen to `screenManagerObject`; its interface goes under `screensCanvas`.
DebugScreen& ComposeDebugLayout(engine::Scene& scene, engine::GameObject& screensCanvas, engine::GameObject& screenManagerObject,
                                GameManager& manager);

}  // namespace tilvo
