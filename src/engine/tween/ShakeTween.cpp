/*
 * Plays a shake along a path of random points fixed when the tween begins. Begin obtains the
 * function that applies offsets and lays out the points, zero at both ends with the kicks between.
 * Each later step interpolates linearly along that path and passes the offset on, so reading the
 * path again gives the same result.
 */
#include "engine/tween/ShakeTween.h"

#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tilvo::engine {

namespace {
// A random unit vector on the axes that shake (those with a non-zero strength).
Vector3 RandomDirection(const Vector3& axes) {
    // With three axes about half the draws fall inside the ball, so sixteen misses are rare. The
    // lower bound avoids dividing by a length near zero.
    for (int attempt = 0; attempt < 16; ++attempt) {
        Vector3 v{Random::Range(-1.0f, 1.0f) * axes.x, Random::Range(-1.0f, 1.0f) * axes.y, Random::Range(-1.0f, 1.0f) * axes.z};
        const float length = glm::length(v);
        if (length > 1e-3f && length <= 1.0f) return v / length;  // inside the unit ball: uniform directions
    }
    // With no shaking axis each draw fails and the zero vector comes back, since normalizing it
    // would divide by zero.
    return glm::length(axes) > 0.0f ? glm::normalize(axes) : Vector3{0, 0, 0};
}

// `from` turned towards `toward` by `degrees` (in the plane the two span).
Vector3 TurnToward(const Vector3& from, const Vector3& toward, float degrees) {
    // Removes the part of `toward` that lies along `from`, which must be a unit vector, leaving
    // the perpendicular part to turn into.
    const Vector3 side = toward - glm::dot(toward, from) * from;
    const float sideLength = glm::length(side);
    // Parallel directions span no plane. With a single shaking axis this is the usual case, so the
    // kicks just alternate along it.
    if (sideLength < 1e-4f) return from;
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    return std::cos(radians) * from + std::sin(radians) * (side / sideLength);
}
}  // namespace

ShakeTween::ShakeTween(float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut, Starter begin)
    : Tween(duration, Ease::Linear),
      _strength(strength),
      _vibrato(std::max(0, vibrato)),
      _randomness(std::clamp(randomness, 0.0f, 180.0f)),
      _fadeOut(fadeOut),
      _begin(std::move(begin)) {}

void ShakeTween::Begin() {
    if (_begin) _apply = _begin();
    // At least two segments, so there is a kick even at vibrato 0. For 0.5 s at vibrato 10 there
    // are 5 segments and 4 kicks, fading as 0.8, 0.6, 0.4 and 0.2.
    const int segments = std::max(2, static_cast<int>(std::lround(Duration() * static_cast<float>(_vibrato))));
    const Vector3 axes{_strength.x != 0.0f ? 1.0f : 0.0f, _strength.y != 0.0f ? 1.0f : 0.0f, _strength.z != 0.0f ? 1.0f : 0.0f};
    _points.assign(1, Vector3{0, 0, 0});
    Vector3 direction = RandomDirection(axes);
    for (int k = 1; k < segments; ++k) {
        if (k > 1) direction = TurnToward(-direction, RandomDirection(axes), Random::Range(0.0f, _randomness));
        const float amplitude = _fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(segments) : 1.0f;
        _points.push_back(direction * _strength * amplitude);
    }
    _points.emplace_back(0, 0, 0);
}

Vector3 ShakeTween::OffsetAt(float t) const {
    // Also gives zero before Begin has laid out the points, and the negated comparison catches
    // NaN.
    if (_points.size() < 2 || !(t > 0.0f) || t >= 1.0f) return {0, 0, 0};
    const float along = t * static_cast<float>(_points.size() - 1);
    // Keeps index + 1 inside the list if rounding reaches the last point. With 6 points, t = 0.5
    // gives 2.5, halfway between points 2 and 3.
    const auto index = std::min(static_cast<std::size_t>(along), _points.size() - 2);
    const float s = along - static_cast<float>(index);
    return _points[index] * (1.0f - s) + _points[index + 1] * s;
}

void ShakeTween::Apply(float, float eased, int) {
    if (_apply) _apply(OffsetAt(eased));
}

}  // namespace tilvo::engine
