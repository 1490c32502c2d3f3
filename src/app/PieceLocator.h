// Where a piece is on screen, for scripted taps.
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

}  // namespace tilvo
