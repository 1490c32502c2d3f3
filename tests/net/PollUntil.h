// Drives WebRequests the way the scene's frame does, until a condition holds or a generous
// time-out keeps a broken test from hanging.
#pragma once

#include "engine/net/WebRequests.h"

#include <chrono>
#include <thread>

namespace tilvo::engine::test {

template <class Condition>
bool PollUntil(WebRequests& web, Condition done, std::chrono::seconds limit = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        web.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace tilvo::engine::test
