// Keeps password guessing from costing the service: sign-ins are rate-limited per client address,
// and after a few failures an address must wait before its next check, twice as long after every
// further failure; a correct sign-in from the address clears its failures. A refused attempt costs
// no password check. Nothing is kept per local id: passwords are 144 random bits, so waits per id
// would protect nothing and would let anyone lock a player out by failing their id.
// Kept per process, as the other rate limits.
#pragma once

#include "server/RateLimiter.h"

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tilvo::server {

class SigninGuard {
public:
    using Clock = RateLimiter::Clock;

    static constexpr int FREE_FAILURES_PER_ADDRESS = 10;  // many devices may share one address
    static constexpr auto FIRST_WAIT = std::chrono::seconds(1);

    // Rate per minute per address (0: none); the longest wait in seconds (0: no waits); `now`
    // reads the clock both go by.
    SigninGuard(int perAddress, int longestWaitSeconds, RateLimiter::Now now);

    // Whether the attempt may go on to the password check.
    bool Allow(const std::string& address);
    void Failed(const std::string& address);
    void Succeeded(const std::string& address);  // the address's failures are forgiven

private:
    struct Failures {
        int Count = 0;
        Clock::time_point Last;
        Clock::time_point WaitUntil;
    };
    void Forget(Clock::time_point now);

    const RateLimiter::Now _now;
    RateLimiter _perAddress;
    const Clock::duration _longestWait;
    std::mutex _mutex;
    std::unordered_map<std::string, Failures> _byAddress;
};

}  // namespace tilvo::server
