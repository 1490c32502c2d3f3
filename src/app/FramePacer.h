// The frame limiter's schedule. Each frame is due one period after the one before it, never
// after the moment it was drawn: a late wake-up or a slow frame is made up by the next ones and
// the rate holds on average without drifting. A frame more than a few periods behind (a stall:
// loading a board, the driver compiling shaders) starts the schedule afresh from now instead of
// rushing the missed frames out back to back.
#pragma once

#include <chrono>

namespace tilvo {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int CatchUpPeriods = 4;  // behind by more than this: start afresh

    FramePacer(std::chrono::nanoseconds period, Clock::time_point start) : _period(period), _due(start) {}

    // The moment the next frame is due, given the moment this one ended.
    Clock::time_point Next(Clock::time_point now);
    // Sleeps to an absolute moment of the monotonic clock (steady_clock's own), without spinning;
    // returns at once when it has passed.
    static void SleepUntil(Clock::time_point due);

private:
    std::chrono::nanoseconds _period;
    Clock::time_point _due;
};

}  // namespace tilvo
