// One object under a screen point, as an event-system raycaster found it.
#pragma once

#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

class GameObject;
class IRaycaster;

struct RaycastResult {
    Handle<GameObject> gameObject;   // null once the object is destroyed
    IRaycaster* module = nullptr;    // the raycaster that found it
    float distance = 0;              // from the camera (interface raycasters: 0 or their own)
    Vector3 worldPosition{0, 0, 0};
    Vector3 worldNormal{0, 0, 0};
    Vector2 screenPosition{0, 0};    // pixels
    int sortingOrder = 0;            // within one raycaster's priority: higher first (drawn on top)
    int index = 0;                   // position in the sorted list
};

}  // namespace tilvo::engine
