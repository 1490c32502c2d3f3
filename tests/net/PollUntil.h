// Drives WebRequests the way the scene's frame does, until a condition holds or a generous
// time-out keeps a broken test from hanging.
#pragma once

#include "WaitUntil.h"
#include "engine/net/WebRequests.h"

namespace tilvo::engine::test {

template <class Condition>
[[nodiscard]] bool PollUntil(WebRequests& web, Condition done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return WaitUntil(done, [&web] {
        web.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }, limit);
}

}  // namespace tilvo::engine::test
