// The global pseudo-random generator (Mersenne Twister, mt19937), reproducible for a seed.
#pragma once

#include <cstdint>
#include <random>

namespace tilvo::engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    static int Range(int minInclusive, int maxExclusive);          // a <= n < b, unbiased; a when b <= a
    static float Range(float minInclusive, float maxInclusive);
    static float Value();                                          // [0, 1]

private:
    static inline std::mt19937 _generator{5489u};
};

}  // namespace tilvo::engine
