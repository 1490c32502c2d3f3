/*
 * Draws numbers from one shared generator, so the order of calls of either kind decides what each
 * one gets for a given seed.
 */
#include "engine/core/Random.h"

namespace tilvo::engine {

void Random::InitState(std::uint32_t seed) { _generator.seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Rejection sampling over the largest multiple of the span keeps every value equally likely.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    const std::uint64_t range = std::uint64_t{1} << 32;
    // For a span of 10 the limit is 4294967290, and the six draws from there up are repeated.
    const std::uint64_t limit = range - range % span;
    std::uint64_t draw = 0;
    do {
        draw = _generator();
    } while (draw >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

// The largest draws round up to 2^32 as floats, so exactly 1 can occur.
float Random::Value() { return static_cast<float>(_generator()) / 4294967295.0f; }

float Random::Range(float minInclusive, float maxInclusive) { return minInclusive + (maxInclusive - minInclusive) * Value(); }

}  // namespace tilvo::engine
