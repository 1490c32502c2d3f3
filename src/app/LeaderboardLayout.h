// The leaderboard screen as authored: the theme stepper, the three type buttons, a scroll view
// of twenty rows (rank, avatar, name, value), the error panel and a close button. Portrait
// stacks the controls over the list; landscape puts them in a column beside it.
#pragma once

namespace tilvo {

struct CompositionContext;

class LeaderboardScreen;

// Adds the screen to the screen manager's object and its interface under the screens' canvas.
LeaderboardScreen& ComposeLeaderboard(const CompositionContext& context);

}  // namespace tilvo
