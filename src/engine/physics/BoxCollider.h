// A box in its object's local space: moves, turns and scales with the transform (also
// non-uniform scale of parents). Enabled colliders are what Physics rays hit; the geometry
// queries below work whether or not the collider is enabled, so a pure clamp volume can stay
// disabled and out of the way of taps.
#pragma once

#include "engine/physics/Bounds.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"

#include <string>

namespace tilvo::engine {

class BoxCollider : public Component {
public:
    Vector3 center{0, 0, 0};  // local space
    Vector3 size{1, 1, 1};    // local space, full edge lengths
    bool isTrigger = false;   // a volume to pass through: contacts with it report entry only

    Bounds WorldBounds() const;                    // axis-aligned box around the oriented one
    bool ContainsPoint(const Vector3& world) const;  // inside or on the oriented box
    // Where the ray enters the oriented box within maxDistance; false when it misses or
    // starts inside (a box is hit from outside only).
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    bool Overlaps(const BoxCollider& other) const;  // the two oriented boxes share a point (faces touching count)

protected:
    void OnEnable() override;
    void OnDisable() override;
};

std::string ToText(const BoxCollider& collider);  // "<object name> (BoxCollider)"

}  // namespace tilvo::engine
