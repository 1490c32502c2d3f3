// The player's reduced-motion choice, as the tweens apply it: scale tweens and moves (slides)
// last at most ReducedLongest seconds, shakes and wobbles keep still (and as short); colours,
// fades, counters, values and delays keep their times.
#pragma once

#include <algorithm>

namespace tilvo::engine {

class Motion {
public:
    static constexpr float ReducedLongest = 0.1f;

    static bool Reduced() { return _reduced; }
    static void SetReduced(bool reduced) { _reduced = reduced; }
    // The duration a scale or move tween of `seconds` runs for.
    static float MoveDuration(float seconds) { return _reduced ? std::min(seconds, ReducedLongest) : seconds; }

private:
    static inline bool _reduced = false;
};

}  // namespace tilvo::engine
