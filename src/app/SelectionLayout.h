// The selection screen as the scene authors it: Back and the title, one entry per board of the
// catalogue, the scrolling theme list, and Start wired to the game manager.
#pragma once

namespace tilvo {

struct CompositionContext;

class SelectionScreen2;

// Adds the screen to the screen manager's object and its interface under the screens' canvas.
SelectionScreen2& ComposeSelection(const CompositionContext& context);

}  // namespace tilvo
