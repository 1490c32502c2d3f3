// Limits every web request lives under. Callers set no time-out of their own, so these are what
// keeps a request on a dead network from waiting for ever.
#pragma once

#include <cstddef>
#include <string>

namespace tilvo::engine {

// What one kind of the game's calls may take (WebClient applies them): a deadline for the whole
// call, since a server that drips its reply a byte a second never trips the stall limit, and a
// reply far smaller than a download may be.
struct WebCallLimits {
    int DeadlineMs = 30'000;               // connection, request and reply together
    std::size_t MaxReplyBytes = 1u << 20;
};

struct WebRequestSettings {
    int ConnectTimeoutMs = 15'000;         // name look-up, TCP and TLS handshake together
    int LowSpeedLimitBytes = 1;            // a transfer below this many bytes per second ...
    int LowSpeedTimeSeconds = 30;          // ... for this long counts as stalled and fails
    // A transfer that trickles (a byte a second never trips the stall rule) is ended too: after a
    // grace it must have moved at least MinBytesPerSecond for every second past the grace.
    int MinBytesPerSecond = 1024;
    int MinRateGraceSeconds = 15;
    // Text bodies one Poll() hands over at most (their readers parse them in that frame): about
    // sixty milliseconds of parsing on a slow phone. A larger body goes alone.
    std::size_t MaxTextBytesPerPoll = 256u << 10;
    int MaxRedirects = 8;
    std::size_t MaxBodyBytes = 64u << 20;  // downloads: a larger response body fails instead of filling memory
    // Backend and sign-in calls and the connection check: the largest reply, /mydata, is a few
    // kilobytes a board.
    WebCallLimits ApiCalls{30'000, 1u << 20};
    // Theme thumbnails (256 px, tens of kilobytes) and profile pictures (a few hundred pixels): 8 MiB
    // still takes a full-size phone photo that an avatar service hands over unscaled.
    WebCallLimits PictureCalls{30'000, 8u << 20};
    std::string CaBundlePath;              // empty: the system's certificate store
    std::string UserAgent = "Tilvo";
};

}  // namespace tilvo::engine
