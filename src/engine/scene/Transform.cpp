/*
 * Derives world placement from the local position, rotation and scale, the only placement values
 * stored. Nothing is cached: world getters climb the parent chain on each call, so an ancestor's
 * change shows at once and the cost grows with depth. World setters undo the parent's placement
 * and write the local fields.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tilvo::engine {

Transform* Transform::Parent() const {
    GameObject* parent = _owner->Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // Read before reparenting, since afterwards the same local values would be measured from the
    // new parent.
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    _owner->Reparent(parent ? &parent->GetGameObject() : nullptr);
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        const Vector3 parentScale = parent ? parent->LossyScale() : Vector3(1);
        // World scale 2 under a parent of scale 4 gives 0.5. The lower bound keeps a parent scale
        // of 0 from dividing by zero.
        localScale = scale / glm::max(parentScale, Vector3(1e-12f));
    }
}

void Transform::SetAsLastSibling() { _owner->MoveToLastSibling(); }

// A point is scaled, then rotated, then moved: with scale 2, no rotation and position (5, 0, 0),
// the point (1, 0, 0) becomes (7, 0, 0).
Matrix4 Transform::LocalMatrix() const {
    Matrix4 m = glm::translate(Matrix4(1), localPosition);
    m *= glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

Matrix4 Transform::LocalToWorldMatrix() const {
    const Transform* parent = Parent();
    return parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    return parent ? Vector3(parent->LocalToWorldMatrix() * Vector4(localPosition, 1)) : localPosition;
}

void Transform::SetPosition(const Vector3& world) {
    const Transform* parent = Parent();
    // Needs an invertible parent matrix, so no ancestor may have a zero scale.
    localPosition = parent ? Vector3(glm::inverse(parent->LocalToWorldMatrix()) * Vector4(world, 1)) : world;
}

Quaternion Transform::Rotation() const {
    const Transform* parent = Parent();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
    const Transform* parent = Parent();
    localRotation = parent ? glm::inverse(parent->Rotation()) * world : world;
}

// Multiplies per axis and ignores rotation, so it is exact only while rotated children have
// uniformly scaled ancestors.
Vector3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent ? parent->LossyScale() * localScale : localScale;
}

void Transform::Translate(const Vector3& delta, bool inWorldSpace) {
    // A local delta is rotated but not scaled, so its length is in world units.
    SetPosition(Position() + (inWorldSpace ? delta : Rotation() * delta));
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion q = AngleAxisDegrees(degrees, axis);
    // Turning (3, 0, 0) by 180 degrees about y around (1, 0, 0) flips the offset 2 to -2 and gives
    // (-1, 0, 0).
    SetPosition(point + q * (Position() - point));
    // Normalizing stops rounding errors from building up over repeated calls.
    SetRotation(glm::normalize(q * Rotation()));
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    const Vector3 direction = worldTarget - Position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::length(direction) < 1e-12f) return;
    SetRotation(LookRotation(direction, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& local) const { return Vector3(LocalToWorldMatrix() * Vector4(local, 1)); }

}  // namespace tilvo::engine
