// The about screen as authored: the game's name and version, the credits, and the licences of
// everything the game and the server ship with (read from the built content's licence list),
// each with its licence text and, where it has one, a link to its home page; its Keys button shows
// the key and pad map in the licence text's place.
#pragma once

#include <filesystem>

namespace tilvo {

struct CompositionContext;

class AboutScreen;

// Where the build writes the licence list: under the content root the game runs with.
std::filesystem::path LicenceListPath();

// The keys and pad buttons of the whole game, as the about screen shows them.
extern const char* const KeyMap;

// Adds the AboutScreen to the screen manager's object; its interface goes under the screens' canvas.
AboutScreen& ComposeAboutLayout(const CompositionContext& context);

}  // namespace tilvo
