#include "engine/physics/BoxCollider.h"

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"

#include <array>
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

namespace {
// A box in world space as its centre and three half-edge vectors; under a non-uniformly scaled,
// turned parent these need not be square to each other (a parallelepiped).
struct WorldBox {
    Vector3 center;
    std::array<Vector3, 3> halfEdges;
};

WorldBox ToWorld(const BoxCollider& box) {
    const Matrix4 m = box.GetTransform().LocalToWorldMatrix();
    const Vector3 half = glm::abs(box.size) * 0.5f;
    return {Vector3(m * Vector4(box.center, 1)),
            {Vector3(m[0]) * half.x, Vector3(m[1]) * half.y, Vector3(m[2]) * half.z}};
}

float Radius(const WorldBox& box, const Vector3& axis) {
    return std::abs(glm::dot(box.halfEdges[0], axis)) + std::abs(glm::dot(box.halfEdges[1], axis)) +
           std::abs(glm::dot(box.halfEdges[2], axis));
}
}  // namespace

bool BoxCollider::Overlaps(const BoxCollider& other) const {
    // Separating axes of two convex boxes: each box's face normals and the cross products of an
    // edge of one with an edge of the other. No gap along any of them means they meet.
    const WorldBox a = ToWorld(*this), b = ToWorld(other);
    const Vector3 between = b.center - a.center;
    std::array<Vector3, 15> axes{};
    std::size_t count = 0;
    for (const WorldBox* box : {&a, &b})
        for (int i = 0; i < 3; ++i) axes[count++] = glm::cross(box->halfEdges[i], box->halfEdges[(i + 1) % 3]);
    for (const Vector3& edgeA : a.halfEdges)
        for (const Vector3& edgeB : b.halfEdges) axes[count++] = glm::cross(edgeA, edgeB);
    for (const Vector3& axis : axes) {
        const float length = glm::length(axis);
        if (length < 1e-6f) continue;  // parallel edges or a flat box: no axis of its own
        const Vector3 unit = axis / length;
        constexpr float Slack = 1e-5f;  // touching faces count despite rounding
        if (std::abs(glm::dot(between, unit)) > Radius(a, unit) + Radius(b, unit) + Slack) return false;
    }
    return true;
}

std::string ToText(const BoxCollider& collider) { return collider.GetGameObject().Name() + " (BoxCollider)"; }

}  // namespace tilvo::engine
