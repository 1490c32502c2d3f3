// Keeps password guessing from costing the service: sign-ins are rate-limited per client address
// and per local id, and after a few failures each of them must wait before the next check, twice
// as long after every further failure. A refused attempt costs no password check.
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
    using Clock = std::chrono::steady_clock;

    static constexpr int FREE_FAILURES_PER_ID = 3;         // a device with an old password tries a few times
    static constexpr int FREE_FAILURES_PER_ADDRESS = 10;   // many devices may share one address
    static constexpr auto FIRST_WAIT = std::chrono::seconds(1);

    // Rates per minute (0: none); the longest wait in seconds (0: no waits).
    SigninGuard(int perAddress, int perId, int longestWaitSeconds);

    // Whether the attempt may go on to the password check.
    bool Allow(const std::string& address, const std::string& localId, Clock::time_point now = Clock::now());
    void Failed(const std::string& address, const std::string& localId, Clock::time_point now = Clock::now());
    void Succeeded(const std::string& localId);  // the id's failures are forgiven; the address's stay

private:
    struct Failures {
        int Count = 0;
        Clock::time_point Last;
        Clock::time_point WaitUntil;
    };
    using FailureMap = std::unordered_map<std::string, Failures>;
    void Count(FailureMap& map, const std::string& key, int free, Clock::time_point now);
    bool Waiting(FailureMap& map, const std::string& key, Clock::time_point now);
    void Forget(FailureMap& map, Clock::time_point now);

    RateLimiter _perAddress;
    RateLimiter _perId;
    const Clock::duration _longestWait;
    std::mutex _mutex;
    FailureMap _byAddress;
    FailureMap _byId;
};

}  // namespace tilvo::server
