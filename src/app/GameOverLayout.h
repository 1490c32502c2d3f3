// The game over screen as the scene authors it: the results card (theme, score, time, moves,
// best streak, each with its best beside it when this game fell short), Play Again and Main
// Menu wired to the game manager.
#pragma once

namespace tilvo {

struct CompositionContext;

class GameOverScreen;

// Adds the screen to the screen manager's object and its interface under the screens' canvas.
GameOverScreen& ComposeGameOver(const CompositionContext& context);

}  // namespace tilvo
