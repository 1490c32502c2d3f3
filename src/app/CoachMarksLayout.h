// The first game's coach marks as laid out over the in-game display: two cards, each a tap
// target that puts it away, an icon at the left and the hint beside it.
#pragma once

namespace tilvo {

namespace engine {
class Scene;
class Transform;
}  // namespace engine

class CoachMarks;
class GameManager;
class GesturePanOrbit;
class OrbitFraming;

// Under `hud` (the in-game display's canvas); the marks keep clear of the board the framing
// shows and of what the framing keeps the board clear of.
CoachMarks& ComposeCoachMarks(engine::Scene& scene, engine::Transform& hud, GameManager& manager, GesturePanOrbit& orbit, OrbitFraming& framing);

}  // namespace tilvo
