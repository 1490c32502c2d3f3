// The debug screen as authored: the account and connection text, close and (in developer
// builds) test buttons, arranged for portrait and landscape.
#pragma once

namespace tilvo {

struct CompositionContext;

class DebugScreen;

// Adds the DebugScreen to the screen manager's object; its interface goes under the screens' canvas.
DebugScreen& ComposeDebugLayout(const CompositionContext& context);

}  // namespace tilvo
