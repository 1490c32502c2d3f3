/*
 * Allow takes one token from the client's bucket or refuses, and Refund puts one back. Buckets are
 * refilled only when touched, from the time elapsed, and one mutex guards them all.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <utility>

namespace tilvo::server {

namespace {
constexpr size_t PRUNE_AT = 50000;
}

RateLimiter::Clock::time_point RateLimiter::SteadyNow() { return Clock::now(); }

RateLimiter::RateLimiter(int perMinute, Now now) : _perMinute(perMinute), _now(std::move(now)) {}

bool RateLimiter::Allow(const std::string& client) {
    if (_perMinute <= 0) return true;
    const auto now = _now();
    std::lock_guard lock(_mutex);
    // At 60 per minute, half a second adds 0.5 tokens; the cap keeps a long idle time from saving
    // up more than one minute's allowance.
    auto refill = [&](Bucket& b) {
        const double seconds = std::chrono::duration<double>(now - b.Updated).count();
        b.Tokens = std::min(_perMinute, b.Tokens + seconds * _perMinute / 60.0);
        b.Updated = now;
    };
    // A full bucket equals the one a new client gets, so dropping it changes no decision.
    if (_buckets.size() > PRUNE_AT) {
        for (auto it = _buckets.begin(); it != _buckets.end();) {
            refill(it->second);
            it = it->second.Tokens >= _perMinute ? _buckets.erase(it) : std::next(it);
        }
    }
    auto [it, created] = _buckets.try_emplace(client, Bucket{_perMinute, now});
    if (!created) refill(it->second);
    if (it->second.Tokens < 1.0) return false;
    it->second.Tokens -= 1.0;
    return true;
}

void RateLimiter::Refund(const std::string& client) {
    if (_perMinute <= 0) return;
    std::lock_guard lock(_mutex);
    if (auto it = _buckets.find(client); it != _buckets.end()) it->second.Tokens = std::min(_perMinute, it->second.Tokens + 1.0);
}

}  // namespace tilvo::server
