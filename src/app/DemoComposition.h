// The temporary game scene: camera and sun, the board parent with a cube board dealt from
// generated pictures, the in-game labels and the performance overlay. The start-up flow
// replaces this one file; everything else in src/app stays.
#pragma once

#include <optional>
#include <string>

#include "engine/scene/MathTypes.h"

namespace tilvo::engine {
class Camera;
class PerformanceOverlay;
class Scene;
class TextLabel;
class Transform;
}  // namespace tilvo::engine

namespace tilvo {

struct DemoScene {
    engine::Camera* camera = nullptr;
    engine::Transform* boardParent = nullptr;
    engine::PerformanceOverlay* overlay = nullptr;
    engine::TextLabel* movesText = nullptr;
    engine::TextLabel* matchesText = nullptr;
    engine::TextLabel* timeText = nullptr;
    engine::TextLabel* scoreText = nullptr;
    engine::TextLabel* messageText = nullptr;
};

// A board of 6 faces × rows × columns pieces named face-row-column ("000" ... "511").
DemoScene ComposeDemoScene(engine::Scene& scene, int rows = 2, int columns = 2);

// Where the centre of the piece named `name` is on screen (drawable pixels, bottom-left origin);
// none when there is no such piece or it is behind the camera.
std::optional<engine::Vector2> LocatePiece(const engine::Scene& scene, const std::string& name);

// "1234567" → "1,234,567".
std::string GroupThousands(long long value);

}  // namespace tilvo
