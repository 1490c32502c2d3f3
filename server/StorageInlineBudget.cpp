/*
 * Admits calls by an atomic count and a deadline, without a lock; each true from TryTake needs
 * exactly one Release, or its slot stays taken.
 */
#include "server/StorageInlineBudget.h"

#include <algorithm>

namespace tilvo::server {

StorageInlineBudget::StorageInlineBudget(int slots, Clock::duration slowCall, Clock::duration poolAfterSlow)
    : _slots(std::max(1, slots)), _slowCall(slowCall), _poolAfterSlow(poolAfterSlow) {}

bool StorageInlineBudget::TryTake(Clock::time_point now) {
    if (now.time_since_epoch().count() < _poolUntil.load(std::memory_order_relaxed)) return false;
    // fetch_add returns the count before the add: with two slots a third caller sees 2 and takes
    // its add back.
    if (_taken.fetch_add(1, std::memory_order_relaxed) >= _slots) {
        _taken.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void StorageInlineBudget::Release(Clock::time_point started, Clock::time_point finished) {
    _taken.fetch_sub(1, std::memory_order_relaxed);
    if (finished - started < _slowCall) return;
    const Clock::rep until = (finished + _poolAfterSlow).time_since_epoch().count();
    Clock::rep seen = _poolUntil.load(std::memory_order_relaxed);
    // Only ever moves the deadline later; a failed exchange reloads `seen`, so a later deadline
    // set by another thread wins.
    while (seen < until && !_poolUntil.compare_exchange_weak(seen, until, std::memory_order_relaxed)) {
    }
}

}  // namespace tilvo::server
