// The one way a test waits for something: a step of work between looks, and a deadline, so a
// broken test fails with a message instead of hanging.
#pragma once

#include <chrono>
#include <concepts>
#include <thread>

namespace tilvo::engine::test {

// Runs `step` until `done` holds; false when `limit` passed first.
template <class Condition, std::invocable Step>
[[nodiscard]] bool WaitUntil(Condition done, Step step, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        step();
    }
    return true;
}

// Sleeps briefly between looks: for conditions another thread makes true.
template <class Condition>
[[nodiscard]] bool WaitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return WaitUntil(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }, limit);
}

}  // namespace tilvo::engine::test
