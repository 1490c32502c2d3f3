// Where a piece is on screen and which way it faces, for scripted taps and turns.
#pragma once

#include "engine/scene/MathTypes.h"

#include <optional>
#include <string>

namespace tilvo::engine {
class Scene;
}

namespace tilvo {

// The centre of the piece named `name` on screen (drawable pixels, bottom-left origin); none when
// there is no such piece or it faces away from the camera.
std::optional<engine::Vector2> LocatePiece(const engine::Scene& scene, const std::string& name);
// The way that piece faces in the main camera's frame: x right, y up, z towards the camera (unit
// length); none when there is no such piece or no camera.
std::optional<engine::Vector3> PieceFacing(const engine::Scene& scene, const std::string& name);

}  // namespace tilvo
