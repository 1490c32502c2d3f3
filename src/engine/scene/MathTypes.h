// Math vocabulary from glm. Rotations follow a left-handed, y-up convention:
// +x right, +y up, +z forward; Euler angles are degrees applied z, then x, then y.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace tilvo::engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static Color Rgba8(int r, int g, int b, int a = 255) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

inline constexpr Vector3 VectorUp{0, 1, 0};
inline constexpr Vector3 VectorRight{1, 0, 0};
inline constexpr Vector3 VectorForward{0, 0, 1};

Quaternion EulerDegrees(const Vector3& degrees);
Vector3 ToEulerDegrees(const Quaternion& rotation);
Quaternion AngleAxisDegrees(float degrees, const Vector3& axis);
Quaternion LookRotation(const Vector3& forward, const Vector3& up = VectorUp);
Quaternion Slerp(const Quaternion& from, const Quaternion& to, float t);  // t clamped to [0, 1]
float AngleBetweenDegrees(const Quaternion& a, const Quaternion& b);

// The engine's text form of vectors and rotations for logs: "(1.00, 2.00, 3.00)".
std::string ToText(const Vector2& v);
std::string ToText(const Vector3& v);
std::string ToText(const Quaternion& q);  // "(x, y, z, w)"

}  // namespace tilvo::engine
