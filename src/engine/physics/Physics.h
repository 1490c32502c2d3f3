// Rays and overlaps against every enabled, active BoxCollider.
#pragma once

#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"

#include <limits>
#include <vector>

namespace tilvo::engine {

class BoxCollider;

class Physics {
public:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);  // the nearest hit
    static int RaycastAll(const Ray& ray, float maxDistance, std::vector<RaycastHit>& hits);  // replaces hits, nearest first; the count
    // Replaces `touching` with every other enabled collider whose box overlaps `collider`'s
    // (triggers included, touching faces count); the count.
    static int OverlapCollider(const BoxCollider& collider, std::vector<BoxCollider*>& touching);

    static const std::vector<BoxCollider*>& Colliders();  // enabled and active, in enable order

    // BoxCollider's enable/disable only.
    static void AddCollider(BoxCollider& collider);
    static void RemoveCollider(BoxCollider& collider);
};

}  // namespace tilvo::engine
