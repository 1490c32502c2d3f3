/*
 * Answers point and ray queries on an axis-aligned box kept as a centre and half extents, and
 * grows it by rebuilding it from its corner form.
 */
#include "engine/physics/Bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tilvo::engine {

Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max) { return Bounds((min + max) * 0.5f, max - min); }

bool Bounds::Contains(const Vector3& point) const {
    const Vector3 d = glm::abs(point - _center);
    return d.x <= _extents.x && d.y <= _extents.y && d.z <= _extents.z;
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    // Slabs: the ray is inside the box between its latest entry and earliest exit.
    float enter = 0.0f;
    float exit = std::numeric_limits<float>::infinity();
    const Vector3 min = Min(), max = Max();
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.Origin[axis], d = ray.Direction[axis];
        if (std::abs(d) < 1e-12f) {
            if (o < min[axis] || o > max[axis]) return false;
            continue;
        }
        float t0 = (min[axis] - o) / d, t1 = (max[axis] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        // Because enter starts at 0, a box behind the origin fails: with x from -1 to 1, a ray
        // along +x from -3 gives 2 and 4 and reports 2, while one from 5 gives -6 and -4, leaving
        // exit below enter.
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    distance = enter;
    return true;
}

void Bounds::Encapsulate(const Vector3& point) {
    *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point));
}

}  // namespace tilvo::engine
