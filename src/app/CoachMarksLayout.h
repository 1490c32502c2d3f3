// The first game's coach marks as laid out over the in-game display: two cards, each a tap
// target that puts it away, an icon at the left and the hint beside it.
#pragma once

namespace tilvo {

struct CompositionContext;

class CoachMarks;

// Under the in-game display's canvas, once the orbit camera and its framing exist; the marks keep clear of the board the framing
// shows and of what the framing keeps the board clear of.
CoachMarks& ComposeCoachMarks(const CompositionContext& context);

}  // namespace tilvo
