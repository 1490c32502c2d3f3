/*
 * Supplies wall-clock ticks from a replaceable source and keeps the frame counters that BeginFrame
 * advances and Reset zeroes.
 */
#include "engine/core/Time.h"

#include <chrono>

namespace tilvo::engine {

namespace {
std::function<Ticks()>& TestClock() {
    static std::function<Ticks()> clock;
    return clock;
}
}  // namespace

Ticks Clock::UtcNowTicks() {
    if (TestClock()) return TestClock()();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // The system clock counts from 1970, so one second after that epoch gives 621355968000000000 +
    // 10000000 ticks.
    return UnixEpochTicks + std::chrono::duration_cast<std::chrono::duration<Ticks, std::ratio<1, TicksPerSecond>>>(since).count();
}

void Clock::SetUtcNow(std::function<Ticks()> now) { TestClock() = std::move(now); }

void Time::BeginFrame(float deltaTime) {
    _deltaTime = deltaTime;
    _gameTime += deltaTime;
    ++_frameCount;
}

void Time::Reset() {
    _deltaTime = 0.0f;
    _gameTime = 0.0;
    _frameCount = 0;
}

}  // namespace tilvo::engine
