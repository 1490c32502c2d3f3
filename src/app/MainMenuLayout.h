// The main menu as the scene authors it: title, the player's name, Play and the other command
// buttons, the sign-in buttons, each wired to its game manager handler.
#pragma once

namespace tilvo {

struct CompositionContext;

class MainMenuScreen;

// Adds the screen to the screen manager's object and its interface under the screens' canvas.
MainMenuScreen& ComposeMainMenu(const CompositionContext& context);

}  // namespace tilvo
