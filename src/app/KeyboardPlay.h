// Keys and pads for the whole game: the focus ring over the menus and dialogs (FocusNavigator),
// each screen's main and back actions, the piece highlight on the board (PieceFocus) and the
// orbit camera's keys. The developer's keys win while their tools are on (free flight, cheats).
#pragma once

namespace tilvo {

struct CompositionContext;

class FocusNavigator;
class PieceFocus;

struct KeyboardPlay {
    FocusNavigator* navigator = nullptr;
    PieceFocus* pieces = nullptr;
};

KeyboardPlay ComposeKeyboardPlay(const CompositionContext& context);

}  // namespace tilvo
