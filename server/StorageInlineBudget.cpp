/*
 * Admits calls by a lock-free count and a deadline that slow calls, finished or in flight, push
 * later; each successful TryTake needs one Release.
 */
#include "server/StorageInlineBudget.h"

#include <algorithm>

namespace tilvo::server {

// A zero or negative `slots` still leaves one.
StorageInlineBudget::StorageInlineBudget(int slots, Clock::duration slowCall, Clock::duration poolAfterSlow)
    : _slots(std::max(1, slots)), _slowCall(slowCall), _poolAfterSlow(poolAfterSlow) {}

bool StorageInlineBudget::TryTake(Clock::time_point now) {
    if (now.time_since_epoch().count() < _poolUntil.load(std::memory_order_relaxed)) return false;
    // fetch_add returns the count before it: with 2 slots, callers seeing 0 and 1 enter, and one
    // seeing 2 undoes its add.
    if (_taken.fetch_add(1, std::memory_order_relaxed) >= _slots) {
        _taken.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void StorageInlineBudget::Release(Clock::time_point started, Clock::time_point finished) {
    _taken.fetch_sub(1, std::memory_order_relaxed);
    if (finished - started >= _slowCall) PoolUntil(finished + _poolAfterSlow);
}

void StorageInlineBudget::InFlightSince(Clock::time_point oldestStart, Clock::time_point now) {
    if (now - oldestStart >= _slowCall) PoolUntil(now + _poolAfterSlow);
}

void StorageInlineBudget::PoolUntil(Clock::time_point until) {
    const Clock::rep wanted = until.time_since_epoch().count();
    Clock::rep seen = _poolUntil.load(std::memory_order_relaxed);
    // The deadline only moves later: a failed exchange reloads `seen`, and the loop ends once
    // another thread's deadline is as late.
    while (seen < wanted && !_poolUntil.compare_exchange_weak(seen, wanted, std::memory_order_relaxed)) {
    }
}

}  // namespace tilvo::server
