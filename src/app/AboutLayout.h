// The about screen as authored: the game's name and version, the credits, and the licences of
// everything the game and the server ship with (read from the built content's licence list),
// each with its licence text and, where it has one, a link to its home page; its Keys button shows
// the key and pad map in the licence text's place.
#pragma once

#include <filesystem>

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

class AboutScreen;
class GameManager;

// Where the build writes the licence list: under the content root the game runs with.
std::filesystem::path LicenceListPath();

// The keys and pad buttons of the whole game, as the about screen shows them.
extern const char* const KeyMap;

// Adds the AboutScreen to `screenManagerObject`; its interface goes under `screensCanvas`.
AboutScreen& ComposeAboutLayout(engine::Scene& scene, engine::GameObject& screensCanvas, engine::GameObject& screenManagerObject,
                                GameManager& manager);

}  // namespace tilvo
