// An axis-aligned box in world space.
#pragma once

#include "engine/render/Camera.h"
#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

class Bounds {
public:
    Bounds() = default;
    Bounds(const Vector3& center, const Vector3& size) : _center(center), _extents(glm::abs(size) * 0.5f) {}
    static Bounds FromMinMax(const Vector3& min, const Vector3& max);

    Vector3 Center() const { return _center; }
    Vector3 Size() const { return _extents * 2.0f; }
    Vector3 Extents() const { return _extents; }  // half the size
    Vector3 Min() const { return _center - _extents; }
    Vector3 Max() const { return _center + _extents; }

    bool Contains(const Vector3& point) const;  // inside or on the surface
    // True when the ray meets the box; `distance` is where it enters (0 when it starts inside).
    bool IntersectRay(const Ray& ray, float& distance) const;
    void Encapsulate(const Vector3& point);  // grows to include the point

private:
    Vector3 _center{0, 0, 0};
    Vector3 _extents{0, 0, 0};
};

}  // namespace tilvo::engine
