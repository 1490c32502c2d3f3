// Interpolation of the value types tweens animate. Written as a·(1−t) + b·t so that t = 0 and
// t = 1 give exactly a and b; t beyond 1 extrapolates (Back and Elastic overshoot, Incremental loops).
#pragma once

#include "engine/scene/MathTypes.h"

namespace tilvo::engine::internal {

inline float Interpolate(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline Vector2 Interpolate(const Vector2& a, const Vector2& b, float t) { return a * (1.0f - t) + b * t; }
inline Vector3 Interpolate(const Vector3& a, const Vector3& b, float t) { return a * (1.0f - t) + b * t; }
inline Color Interpolate(const Color& a, const Color& b, float t) {
    return {Interpolate(a.r, b.r, t), Interpolate(a.g, b.g, t), Interpolate(a.b, b.b, t), Interpolate(a.a, b.a, t)};
}
inline Quaternion Interpolate(const Quaternion& a, const Quaternion& b, float t) {
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    return glm::slerp(a, b, t);  // the short way round
}

}  // namespace tilvo::engine::internal
