// Per-client token buckets: a burst of one minute's allowance, refilled evenly.
// Kept per process: behind a load balancer each instance limits on its own.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tilvo::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;  // the server passes SteadyNow; tests a clock of their own

    static Clock::time_point SteadyNow();

    RateLimiter(int perMinute, Now now);  // 0: unlimited
    bool Allow(const std::string& client);
    void Refund(const std::string& client);  // gives back what the last Allow took (a call that changed nothing)

private:
    struct Bucket {
        double Tokens;
        Clock::time_point Updated;
    };
    const double _perMinute;
    const Now _now;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

}  // namespace tilvo::server
