// Whether a socket thread may run a storage handler itself instead of handing it to the pool.
// A hand-off costs two thread wake-ups a request, more than a quick storage call takes; but a
// socket thread inside a call is one thread fewer for every connection. So only a few calls run
// there at once, and once one takes long (the database slow or away) storage work goes to the
// pool for a while, where a wait holds a worker and no socket thread. A call counts as slow while
// it is still in flight, so calls that never return do not go on taking socket threads.
#pragma once

#include <atomic>
#include <chrono>

namespace tilvo::server {

class StorageInlineBudget {
public:
    using Clock = std::chrono::steady_clock;

    // `slots` calls at most run on socket threads at once; a call that takes `slowCall` or longer
    // sends every call to the pool for `poolAfterSlow`.
    StorageInlineBudget(int slots, Clock::duration slowCall, Clock::duration poolAfterSlow);

    bool TryTake(Clock::time_point now);  // true: run the call here, then Release it
    void Release(Clock::time_point started, Clock::time_point finished);
    // The oldest storage call still in flight anywhere (on the pool too) began at `oldestStart`.
    void InFlightSince(Clock::time_point oldestStart, Clock::time_point now);

private:
    void PoolUntil(Clock::time_point until);

    const int _slots;
    const Clock::duration _slowCall;
    const Clock::duration _poolAfterSlow;
    std::atomic<int> _taken{0};
    std::atomic<Clock::rep> _poolUntil{0};  // time since the clock's epoch
};

}  // namespace tilvo::server
