/*
 * Decides whether an address may try to sign in: Allow checks the wait set by earlier calls of
 * Failed, then the rate limit. The caller reports the outcome through Failed or Succeeded. _mutex
 * guards the failures that all three share.
 */
#include "server/SigninGuard.h"

#include <algorithm>
#include <utility>

namespace tilvo::server {

namespace {
constexpr size_t FORGET_AT = 50000;  // entries before the quiet ones are dropped
}

SigninGuard::SigninGuard(int perAddress, int longestWaitSeconds, RateLimiter::Now now)
    : _now(std::move(now)), _perAddress(perAddress, _now), _longestWait(std::chrono::seconds(std::max(0, longestWaitSeconds))) {}

bool SigninGuard::Allow(const std::string& address) {
    const Clock::time_point now = _now();
    {
        std::lock_guard lock(_mutex);
        const auto it = _byAddress.find(address);
        // Tested before the rate limiter, so an attempt refused here is not counted there.
        if (it != _byAddress.end() && now < it->second.WaitUntil) return false;
    }
    return _perAddress.Allow(address);
}

void SigninGuard::Failed(const std::string& address) {
    if (_longestWait <= Clock::duration::zero()) return;
    const Clock::time_point now = _now();
    std::lock_guard lock(_mutex);
    if (_byAddress.size() > FORGET_AT) Forget(now);
    Failures& f = _byAddress[address];
    // An address quiet for the longest wait starts again from nothing.
    if (f.Count > 0 && now - f.Last > _longestWait) f.Count = 0;
    ++f.Count;
    f.Last = now;
    const int over = f.Count - FREE_FAILURES_PER_ADDRESS;
    if (over <= 0) return;
    // With a longest wait of 300 s, failure 11 brings 1 s, failure 15 brings 16 s, and failure 20
    // brings 300 s instead of 512. The cap of 30 keeps the shift and the product from overflowing.
    const Clock::duration wait = FIRST_WAIT * (int64_t{1} << std::min(over - 1, 30));
    f.WaitUntil = now + std::min(wait, _longestWait);
}

// The caller holds _mutex. No wait is cut short, as WaitUntil is at most _longestWait after Last.
void SigninGuard::Forget(Clock::time_point now) {
    for (auto it = _byAddress.begin(); it != _byAddress.end();) it = now - it->second.Last > _longestWait ? _byAddress.erase(it) : std::next(it);
}

void SigninGuard::Succeeded(const std::string& address) {
    std::lock_guard lock(_mutex);
    _byAddress.erase(address);
}

}  // namespace tilvo::server
