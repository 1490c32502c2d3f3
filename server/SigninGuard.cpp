/*
 * Refuses sign-in attempts in two stages: a wait that grows with recent failures, then a rate
 * limit, each applied to both address and local id. Failed records a failure under both keys,
 * Succeeded erases the id's record, and Allow reads what they left. One mutex guards both maps.
 */
#include "server/SigninGuard.h"

#include <algorithm>

namespace tilvo::server {

namespace {
constexpr size_t FORGET_AT = 50000;  // entries before the quiet ones are dropped
}

SigninGuard::SigninGuard(int perAddress, int perId, int longestWaitSeconds)
    : _perAddress(perAddress), _perId(perId), _longestWait(std::chrono::seconds(std::max(0, longestWaitSeconds))) {}

bool SigninGuard::Waiting(FailureMap& map, const std::string& key, Clock::time_point now) {
    const auto it = map.find(key);
    return it != map.end() && now < it->second.WaitUntil;
}

bool SigninGuard::Allow(const std::string& address, const std::string& localId, Clock::time_point now) {
    {
        std::lock_guard lock(_mutex);
        if (Waiting(_byAddress, address, now) || Waiting(_byId, localId, now)) return false;
    }
    // An attempt refused by the address's limiter never reaches the id's.
    return _perAddress.Allow(address) && _perId.Allow(localId);
}

void SigninGuard::Count(FailureMap& map, const std::string& key, int free, Clock::time_point now) {
    // Must come before map[key]: it may erase this very key, which would leave f dangling.
    if (map.size() > FORGET_AT) Forget(map, now);
    Failures& f = map[key];
    // A key quiet for the longest wait starts again from nothing.
    if (f.Count > 0 && now - f.Last > _longestWait) f.Count = 0;
    ++f.Count;
    f.Last = now;
    const int over = f.Count - free;
    if (over <= 0) return;
    // An id's fourth failure (3 free) gives over = 1 and waits 1 s, the sixth 4 s. Capping the
    // exponent at 30 keeps the shift from overflowing.
    const Clock::duration wait = FIRST_WAIT * (int64_t{1} << std::min(over - 1, 30));
    f.WaitUntil = now + std::min(wait, _longestWait);
}

void SigninGuard::Forget(FailureMap& map, Clock::time_point now) {
    // WaitUntil is at most _longestWait after Last, so no key still waiting is dropped.
    for (auto it = map.begin(); it != map.end();) it = now - it->second.Last > _longestWait ? map.erase(it) : std::next(it);
}

void SigninGuard::Failed(const std::string& address, const std::string& localId, Clock::time_point now) {
    if (_longestWait <= Clock::duration::zero()) return;
    std::lock_guard lock(_mutex);
    Count(_byAddress, address, FREE_FAILURES_PER_ADDRESS, now);
    Count(_byId, localId, FREE_FAILURES_PER_ID, now);
}

void SigninGuard::Succeeded(const std::string& localId) {
    std::lock_guard lock(_mutex);
    _byId.erase(localId);
}

}  // namespace tilvo::server
