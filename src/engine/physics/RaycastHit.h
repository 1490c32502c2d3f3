// What a physics ray met.
#pragma once

#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

class BoxCollider;

struct RaycastHit {
    Handle<BoxCollider> collider;  // null once the collider is destroyed
    Vector3 point{0, 0, 0};        // world position where the ray enters the box
    Vector3 normal{0, 0, 0};       // world normal of the face it enters through, unit length
    float distance = 0;            // from the ray's origin, world units
};

}  // namespace tilvo::engine
