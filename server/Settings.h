// Everything an operator can set: a JSON configuration file first, then command-line flags on top.
#pragma once

#include "engine/core/Log.h"
#include "server/TrustedProxies.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sockaddr;

namespace tilvo::server {

struct Settings {
    std::string Listen = "127.0.0.1";
    int Port = 8787;
    std::string Database;          // "sqlite:PATH" or "postgresql://..."; empty: the user's data folder
    std::string ContentDir = "content/server";
    std::string WebRoot;           // the game's browser build, served at /play/; empty: none
    std::string CorsOrigin;        // one other origin whose pages may call the server; empty: none
    std::string PublicUrl;         // empty: derived from listen address and port
    std::string CertFile;
    std::string KeyFile;
    std::string AccessLog = "-";   // "-" the process log, "off", or a file path
    int Threads = 0;               // 0: sized from the cores
    int64_t TokenLifetimeSeconds = 30LL * 24 * 3600;
    int SaveHistory = 5;
    int LeaderboardSize = 20;
    int SignupPerMinute = 30;      // per client address; 0 turns the limit off
    int EventsPerMinute = 600;
    size_t MaxBodyBytes = 256 * 1024;
    size_t MaxBodyMemoryBytes = 64 * 1024 * 1024;  // request bodies held at once, all connections together
    // Transport limits: what one client, or many, can hold of the server.
    int IoThreads = 0;                      // socket threads; 0: one a core (at most 16)
    int MaxConnections = 10000;             // open at once, all clients together
    int MaxConnectionsPerAddress = 64;      // open at once from one client address
    int HeadTimeoutSeconds = 10;            // a request's line and headers, from its first byte
    int MinBodyBytesPerSecond = 1024;       // after a grace of the head timeout
    int IdleTimeoutSeconds = 5;             // a kept-alive connection waiting for its next request
    int MaxHeaderCount = 64;
    int MaxHeaderBytes = 16 * 1024;         // request line and headers together
    int StopGraceSeconds = 10;              // requests in flight at SIGTERM, before they are cut
    // Proxies whose PROXY header or X-Forwarded-For names the client (limits, logs); none by default.
    TrustedProxies TrustedProxy;
    nlohmann::json RemoteConfig = nlohmann::json::object();  // overrides of the served configuration
    std::string ClockFile;         // developer builds, for tests: a file holding seconds the clock runs ahead; empty: the real clock
    std::optional<engine::LogLevel> LeastLogLevel;  // the least severe lines written; none: TILVO_LOG_LEVEL, else info
    // Limits against hostile clients and for storage that does not grow without end. A rate of 0
    // turns that limit off; a retention of 0 keeps those rows for ever.
    int DbPoolSize = 16;           // PostgreSQL connections per instance: six instances fit the default max_connections (100)
    int DbTimeoutSeconds = 5;      // the longest a storage call may take before it answers that storage is unavailable
    int SigninPerMinute = 60;      // per client address
    int SigninBackoffSeconds = 300;  // the longest wait imposed after repeated failed sign-ins
    int ScoresPerMinute = 30;      // results per account
    int EventRetentionDays = 30;
    int ScoreRetentionDays = 90;   // results beyond each account's bests

    // Social sign-in. A provider is on once its client id is set (Facebook: app id and secret).
    std::string FbGraphUrl = "https://graph.facebook.com";
    std::string FbAppId;
    std::string FbAppSecret;       // never logged; best given in the file or as TILVO_FB_APP_SECRET
    std::string GoogleJwksUrl = "https://www.googleapis.com/oauth2/v3/certs";
    std::string GoogleClientId;    // the web client id the game asks its ID tokens for
    std::string AppleJwksUrl = "https://appleid.apple.com/auth/keys";
    std::string AppleClientId;     // the app's bundle id (or services id)
    bool FacebookLinking() const { return !FbAppId.empty() && !FbAppSecret.empty(); }

    bool UsesTls() const { return !CertFile.empty(); }
    std::string EffectivePublicUrl() const;
    std::string EffectiveDatabase() const;
    int EffectiveThreads() const;
    int EffectiveIoThreads() const;

    // Parses argv. On failure, --help or --version, returns nothing and fills `message` (the help
    // or version text, with `helpAsked` set, or the error).
    static std::optional<Settings> FromCommandLine(const std::vector<std::string>& args, std::string& message, bool& helpAsked);
    static std::string HelpText();
};

// Whether a listen address (a name or a numeric address) resolves to loopback addresses only.
bool IsLoopbackAddress(const std::string& host);
// Whether a bound socket's own address (getsockname) is a loopback one.
bool IsLoopbackSocketAddress(const sockaddr* address);

}  // namespace tilvo::server
