// Position, rotation and scale of a scene object relative to its parent.
#pragma once

#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return *_owner; }
    Transform* Parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);  // moves ownership of the object
    void SetAsLastSibling();  // last among its parent's children: drawn over its siblings

    Vector3 localPosition{0, 0, 0};
    Quaternion localRotation{1, 0, 0, 0};
    Vector3 localScale{1, 1, 1};

    Matrix4 LocalMatrix() const;
    Matrix4 LocalToWorldMatrix() const;
    Vector3 Position() const;                 // world
    void SetPosition(const Vector3& world);
    Quaternion Rotation() const;              // world
    void SetRotation(const Quaternion& world);
    Vector3 LossyScale() const;
    Vector3 LocalEulerAngles() const { return ToEulerDegrees(localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { localRotation = EulerDegrees(degrees); }

    Vector3 Right() const { return Rotation() * VectorRight; }
    Vector3 Up() const { return Rotation() * VectorUp; }
    Vector3 Forward() const { return Rotation() * VectorForward; }

    void Translate(const Vector3& delta, bool inWorldSpace = false);  // local axes by default
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = VectorUp);
    Vector3 TransformPoint(const Vector3& local) const;

private:
    GameObject* _owner;
};

}  // namespace tilvo::engine
