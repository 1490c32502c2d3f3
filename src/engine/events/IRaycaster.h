// Something that finds objects under a screen point for the event system: the physics
// raycaster for scene objects, a graphic raycaster for interface elements.
#pragma once

#include "engine/events/RaycastResult.h"
#include "engine/scene/MathTypes.h"

#include <vector>

namespace tilvo::engine {

// Results of a higher priority come first; interface elements sit over the board.
enum class RaycasterPriority : int { Scene = 0, Interface = 100 };

class IRaycaster {
public:
    virtual ~IRaycaster() = default;
    virtual int Priority() const = 0;  // a RaycasterPriority value, or between them
    // Appends what lies under `screenPosition` (pixels); module, distance and sortingOrder set.
    virtual void Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& results) = 0;
};

}  // namespace tilvo::engine
