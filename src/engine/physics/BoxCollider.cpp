#include "engine/physics/BoxCollider.h"

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"

#include <cmath>
#include <limits>

namespace tilvo::engine {

void BoxCollider::OnEnable() { Physics::AddCollider(*this); }
void BoxCollider::OnDisable() { Physics::RemoveCollider(*this); }

Bounds BoxCollider::WorldBounds() const {
    const Matrix4 m = GetTransform().LocalToWorldMatrix();
    const Vector3 half = size * 0.5f;
    Bounds bounds(Vector3(m * Vector4(center, 1)), Vector3(0));
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 sign{(corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f};
        bounds.Encapsulate(Vector3(m * Vector4(center + sign * half, 1)));
    }
    return bounds;
}

bool BoxCollider::ContainsPoint(const Vector3& world) const {
    const Vector3 local = Vector3(glm::inverse(GetTransform().LocalToWorldMatrix()) * Vector4(world, 1));
    const Vector3 d = glm::abs(local - center);
    const Vector3 half = glm::abs(size) * 0.5f;
    constexpr float Slack = 1e-5f;  // points on the surface count as inside despite rounding
    return d.x <= half.x + Slack && d.y <= half.y + Slack && d.z <= half.z + Slack;
}

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    // In local space the box is axis-aligned. The local ray keeps the world ray's parameter, so
    // the slab distances are world distances along the (unit) world direction.
    const Matrix4 toWorld = GetTransform().LocalToWorldMatrix();
    const Matrix4 toLocal = glm::inverse(toWorld);
    const Vector3 origin = Vector3(toLocal * Vector4(ray.Origin, 1));
    const Vector3 direction = Vector3(toLocal * Vector4(ray.Direction, 0));
    const Vector3 half = glm::abs(size) * 0.5f;
    const Vector3 min = center - half, max = center + half;

    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis], d = direction[axis];
        if (std::abs(d) < 1e-12f) {
            if (o < min[axis] || o > max[axis]) return false;
            continue;
        }
        float t0 = (min[axis] - o) / d, t1 = (max[axis] - o) / d;
        float sign = -1.0f;  // entering through the min face looks back along -axis
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            enterAxis = axis;
            enterSign = sign;
        }
        exit = std::min(exit, t1);
    }
    if (enterAxis < 0 || enter > exit || enter < 0.0f || enter > maxDistance) return false;

    Vector3 localNormal{0, 0, 0};
    localNormal[enterAxis] = enterSign;
    // Normals go to world space with the inverse transpose, so they stay square to scaled faces.
    const Vector3 worldNormal = glm::normalize(glm::transpose(glm::mat3(toLocal)) * localNormal);
    hit.collider = GetHandleAs<BoxCollider>();
    hit.distance = enter;
    hit.point = ray.At(enter);
    hit.normal = worldNormal;
    return true;
}

}  // namespace tilvo::engine
