/*
 * Advances an absolute due time frame by frame and sleeps until it.
 */
#include "app/FramePacer.h"

#include <cerrno>
#include <ctime>

namespace tilvo {

FramePacer::Clock::time_point FramePacer::Next(Clock::time_point now) {
    _due += _period;
    if (_due < now - CatchUpPeriods * _period) _due = now;
    return _due;
}

void FramePacer::SleepUntil(Clock::time_point due) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    const timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    // A signal can end the sleep early; since the deadline is absolute, retrying adds no delay.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

}  // namespace tilvo
