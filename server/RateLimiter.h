// Per-client token buckets: a burst of one minute's allowance, refilled evenly.
// Kept per process: behind a load balancer each instance limits on its own.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tilvo::server {

class RateLimiter {
public:
    explicit RateLimiter(int perMinute);  // 0: unlimited
    bool Allow(const std::string& client);
    void Refund(const std::string& client);  // gives back what the last Allow took (a call that changed nothing)

private:
    struct Bucket {
        double Tokens;
        std::chrono::steady_clock::time_point Updated;
    };
    const double _perMinute;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

}  // namespace tilvo::server
