// Limits every web request lives under. Callers set no time-out of their own, so these are what
// keeps a request on a dead network from waiting for ever.
#pragma once

#include <cstddef>
#include <string>

namespace tilvo::engine {

struct WebRequestSettings {
    int ConnectTimeoutMs = 15'000;         // name look-up, TCP and TLS handshake together
    int LowSpeedLimitBytes = 1;            // a transfer below this many bytes per second ...
    int LowSpeedTimeSeconds = 30;          // ... for this long counts as stalled and fails
    int MaxRedirects = 8;
    std::size_t MaxBodyBytes = 64u << 20;  // a larger response body fails instead of filling memory
    std::string CaBundlePath;              // empty: the system's certificate store
    std::string UserAgent = "Tilvo";
};

}  // namespace tilvo::engine
