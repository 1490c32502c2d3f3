// Engine time. Only the platform layer reads the wall clock; everything else reads these.
#pragma once

#include <cstdint>
#include <functional>

namespace tilvo::engine {

// Signed 64-bit count of 100-ns intervals since 0001-01-01 00:00:00 UTC.
using Ticks = std::int64_t;

inline constexpr Ticks TicksPerSecond = 10'000'000;
inline constexpr Ticks UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 in ticks

class Clock {
public:
    static Ticks UtcNowTicks();                       // the system clock, or the clock a test set
    static void SetUtcNow(std::function<Ticks()> now);  // tests: a settable clock; nullptr restores
};

// The frame's time, advanced by the scene once per frame.
class Time {
public:
    static float DeltaTime() { return _deltaTime; }  // seconds of the current frame's step
    static double GameTime() { return _gameTime; }   // seconds since the scene started
    static std::int64_t FrameCount() { return _frameCount; }

    static void BeginFrame(float deltaTime);  // the scene's frame function only
    static void Reset();

private:
    static inline float _deltaTime = 0.0f;
    static inline double _gameTime = 0.0;
    static inline std::int64_t _frameCount = 0;
};

}  // namespace tilvo::engine
