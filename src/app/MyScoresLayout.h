// The my-scores screen as authored: a card with the theme stepper over the four bests and a
// close button, sliding up from below. One arrangement serves portrait and landscape.
#pragma once

namespace tilvo {

struct CompositionContext;

class MyScoresScreen;

// Adds the screen to the screen manager's object and its interface under the screens' canvas.
MyScoresScreen& ComposeMyScores(const CompositionContext& context);

}  // namespace tilvo
