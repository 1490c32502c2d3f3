// One live particle, in world space: what the renderer draws.
#pragma once

#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

struct Particle {
    Vector3 position{0, 0, 0};  // world units
    Vector3 velocity{0, 0, 0};  // world units per second
    Color color{};              // start colour blended towards the end colour over its life
    float size = 1.0f;          // world units
    float age = 0.0f;           // seconds since it was emitted
    float lifetime = 1.0f;      // seconds it lives

    float NormalizedAge() const { return lifetime > 0.0f ? age / lifetime : 1.0f; }
};

}  // namespace tilvo::engine
