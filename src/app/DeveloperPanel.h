// Free flight for developers: the movement control and its ten view shortcuts on the main
// camera, and the panel that Tab opens to tune its speed. Composed in developer builds only.
#pragma once

namespace tilvo {

struct CompositionContext;

namespace engine {
}

// Call inside the scene's construction, once the camera exists. The flight starts paused, so
// the orbit camera keeps the view until a developer closes the panel for the first time.
void ComposeDeveloperPanel(const CompositionContext& context);

}  // namespace tilvo
