// The options screen as an editor would have authored it: a dimmed backdrop, the panel that
// slides in, the spin speed and volume sliders, the three readout switches, and the close,
// quit and debug buttons wired to the game manager. One arrangement for portrait, one for
// landscape.
#pragma once

namespace tilvo {

struct CompositionContext;

namespace engine {
}

class OptionsScreen;

// Adds the screen to the screen manager's object; call inside the scene's construction, once
// the game manager, the audio manager and the orbit camera exist.
OptionsScreen& ComposeOptionsScreen(const CompositionContext& context);

}  // namespace tilvo
