// The leaderboard screen as authored: the theme stepper, the three type buttons, a scroll view
// of twenty rows (rank, avatar, name, value), the error panel and a close button. Portrait
// stacks the controls over the list; landscape puts them in a column beside it.
#pragma once

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

class GameManager;
class LeaderboardScreen;

// Adds the screen to `screenObject` (the screen manager's), its interface under `canvas`.
LeaderboardScreen& ComposeLeaderboard(engine::Scene& scene, engine::GameObject& screenObject, engine::GameObject& canvas,
                                      GameManager& gameManager);

}  // namespace tilvo
