#include "app/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tilvo;
using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

// Where each frame falls due, given when the frames before it ended (milliseconds after start,
// 60 a second); the schedule keeps to whole periods from the start and starts afresh only after
// a stall.
TEST(FramePacerTest, DueTimesKeepToWholePeriodsAndStartAfreshAfterAStall) {
    struct Case {
        const char* name;
        std::vector<double> ended;  // ms after start
        std::vector<double> due;    // ms after start
    };
    const double p = 1000.0 / 60.0;
    const Case cases[] = {
        {"wake-ups a little late do not add up", {0.4, p + 0.4, 2 * p + 0.4, 3 * p + 0.4}, {p, 2 * p, 3 * p, 4 * p}},
        {"a slow frame is made up by the next", {0.1, 3 * p, 3 * p + 0.1, 4 * p}, {p, 2 * p, 3 * p, 4 * p}},
        {"a stall starts afresh from its end", {0.1, p, 10 * p, 10 * p + 0.2}, {p, 2 * p, 10 * p, 11 * p}},
    };
    const Clock::time_point start{};
    auto at = [start](double ms) { return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)); };
    for (const Case& c : cases) {
        FramePacer pacer(std::chrono::nanoseconds(1'000'000'000 / 60), start);
        for (std::size_t i = 0; i < c.ended.size(); ++i) {
            const double due = std::chrono::duration<double, std::milli>(pacer.Next(at(c.ended[i])) - start).count();
            EXPECT_NEAR(due, c.due[i], 0.001) << c.name << ", frame " << i;
        }
    }
}

TEST(FramePacerTest, SleepReturnsNoEarlierThanItsMomentAndAtOnceWhenItHasPassed) {
    const auto due = Clock::now() + 2ms;
    FramePacer::SleepUntil(due);
    EXPECT_GE(Clock::now(), due);
    FramePacer::SleepUntil(Clock::now() - 1s);  // passed: must not block (a hang fails the test)
}
