// The scene's pointer raycast: asks every registered raycaster what lies under a screen
// point and returns the hits in the order input should consider them: by raycaster
// priority (interface before scene objects), then sortingOrder (higher first), then distance
// (nearest first). One per scene; raycasters register themselves with Current().
#pragma once

#include "engine/events/IRaycaster.h"
#include "engine/events/RaycastResult.h"

#include <vector>

namespace tilvo::engine {

class EventSystem {
public:
    EventSystem();  // registers with Services
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    static EventSystem* Current();  // the registered instance, or null

    void AddRaycaster(IRaycaster& raycaster);     // once; kept sorted by priority
    void RemoveRaycaster(IRaycaster& raycaster);  // no effect when absent

    // Replaces `results` with every hit under `screenPosition` (pixels), first = top-most.
    void RaycastAll(const Vector2& screenPosition, std::vector<RaycastResult>& results) const;

private:
    std::vector<IRaycaster*> _raycasters;
};

}  // namespace tilvo::engine
