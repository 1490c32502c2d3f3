/*
 * Converts between quaternions, axis angles and Euler degrees, and formats values as text.
 * Degenerate or slightly out-of-range input is caught before it can produce NaN.
 */
#include "engine/scene/MathTypes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tilvo::engine {

Quaternion AngleAxisDegrees(float degrees, const Vector3& axis) {
    const float length = glm::length(axis);
    // An axis without length has no direction to normalise, so the result is the identity
    // rotation.
    if (length < 1e-12f) return Quaternion(1, 0, 0, 0);
    return glm::angleAxis(glm::radians(degrees), axis / length);
}

Quaternion EulerDegrees(const Vector3& degrees) {
    // The rightmost factor acts first, which gives the order z, x, y.
    return AngleAxisDegrees(degrees.y, VectorUp) * AngleAxisDegrees(degrees.x, VectorRight) *
           AngleAxisDegrees(degrees.z, VectorForward);
}

Vector3 ToEulerDegrees(const Quaternion& q) {
    // Inverse of EulerDegrees (y * x * z order).
    const glm::mat3 m = glm::mat3_cast(q);
    // Rounding can push the element just past 1, where asin returns NaN.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y = 0, z = 0;
    // Beyond about 89.2 degrees of pitch, y and z turn around nearly the same axis and cannot be
    // told apart. The whole turn then goes into y, and z stays 0.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
    }
    // Moves negative angles into the positive range, so -90 becomes 270.
    auto wrap = [](float d) { return d < 0 ? d + 360.0f : d; };
    return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const float length = glm::length(forward);
    if (length < 1e-12f) return Quaternion(1, 0, 0, 0);
    return glm::quatLookAtLH(forward / length, up);
}

Quaternion Slerp(const Quaternion& from, const Quaternion& to, float t) { return glm::slerp(from, to, std::clamp(t, 0.0f, 1.0f)); }

float AngleBetweenDegrees(const Quaternion& a, const Quaternion& b) {
    // A quaternion and its negation are the same rotation, so the sign is dropped and the result
    // lies between 0 and 180 degrees.
    const float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

std::string ToText(const Vector2& v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); }
std::string ToText(const Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }
std::string ToText(const Quaternion& q) { return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w); }

}  // namespace tilvo::engine
