/*
 * Turns the command line and an optional JSON file into one Settings value, or into a message
 * saying why it cannot. Both sources go through Apply, the file first, so that a flag replaces the
 * file's value. Rules that span several settings (the Facebook pair, the certificate pair, plain
 * HTTP only on loopback) are checked after both, when the values are final. The Effective
 * functions work out what was left open, such as the database path or the thread counts, each time
 * they are called.
 */
#include "server/Settings.h"

#include "BuildSettings.h"

#include "server/CorsPolicy.h"
#include "server/ProviderClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace tilvo::server {

namespace {

// The whole text must be the number: "8787" passes, while "8787x", " 8787", "+5" and empty text
// fail, because from_chars skips no spaces and takes no plus sign. A number too large for 64 bits
// fails through ec.
bool ParseInt(const std::string& text, int64_t& out) {
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// One setting, by the name it has both as a flag ("--name") and as a key of the configuration file.
bool Apply(Settings& s, const std::string& name, const nlohmann::json& value, std::string& error) {
    // Empty text is accepted, so a flag with an empty value can clear what the file set.
    auto text = [&](std::string& field) {
        if (!value.is_string()) { error = name + " needs a text value"; return false; }
        field = value.get<std::string>();
        return true;
    };
    // Takes a JSON integer or a text holding one, because flags arrive as text: --port 8787 and a
    // file's "port": 8787 give the same result, while 1.5 and true are refused. The range is
    // checked on the 64-bit value before the cast, so port 70000 is an error and does not wrap to
    // 4464. For the cast to keep the value, min and max must fit the field's own type.
    auto number = [&](auto& field, int64_t min, int64_t max) {
        int64_t n = 0;
        if (value.is_number_integer()) n = value.get<int64_t>();
        else if (!value.is_string() || !ParseInt(value.get<std::string>(), n)) { error = name + " needs a whole number"; return false; }
        if (n < min || n > max) { error = name + " is out of range"; return false; }
        field = static_cast<std::remove_reference_t<decltype(field)>>(n);
        return true;
    };
    if (name == "listen") return text(s.Listen);
    if (name == "port") return number(s.Port, 0, 65535);
    if (name == "db") return text(s.Database);
    if (name == "content") return text(s.ContentDir);
    if (name == "web-root") return text(s.WebRoot);
    if (name == "cors-origin") {
        std::string origin;
        if (!text(origin)) return false;
        if (origin.empty()) {  // none, as by default
            s.CorsOrigin.clear();
            return true;
        }
        const auto normal = CorsPolicy::Origin(origin);
        if (!normal) error = "cors-origin takes one origin such as https://play.example.com, not \"" + origin + "\"";
        // What is stored is the form Origin returned, not the text given. A refused origin leaves
        // the field empty as well as failing.
        s.CorsOrigin = normal.value_or("");
        return normal.has_value();
    }
    if (name == "public-url") return text(s.PublicUrl);
    if (name == "cert") return text(s.CertFile);
    if (name == "key") return text(s.KeyFile);
    if (name == "access-log") return text(s.AccessLog);
    // 0 is allowed here and means that EffectiveThreads chooses; io-threads works the same way
    // with EffectiveIoThreads.
    if (name == "threads") return number(s.Threads, 0, 1024);
    // At most ten years of 365 days, 315360000 seconds.
    if (name == "token-ttl") return number(s.TokenLifetimeSeconds, 1, 10LL * 365 * 24 * 3600);
    if (name == "save-history") return number(s.SaveHistory, 1, 100);
    if (name == "leaderboard-size") return number(s.LeaderboardSize, 1, 1000);
    if (name == "signup-rate") return number(s.SignupPerMinute, 0, 1000000);
    if (name == "event-rate") return number(s.EventsPerMinute, 0, 10000000);
    if (name == "max-body") return number(s.MaxBodyBytes, 1024, 64LL * 1024 * 1024);
    // From 64 KiB to 64 GiB. The upper bound does not fit a 32-bit int, so the LL is needed to
    // compute it in 64 bits.
    if (name == "max-body-memory") return number(s.MaxBodyMemoryBytes, 64 * 1024, 64LL * 1024 * 1024 * 1024);
    // In a build without the developer shortcuts this name matches nothing and ends as an unknown
    // setting below.
    if (name == "clock-file" && build::DeveloperShortcuts) return text(s.ClockFile);
    if (name == "log-level") {
        std::string level;
        if (!text(level)) return false;
        s.LeastLogLevel = engine::ParseLogLevel(level);
        if (!s.LeastLogLevel) error = "log-level takes error, warning, info or debug, not \"" + level + "\"";
        return s.LeastLogLevel.has_value();
    }
    if (name == "fb-graph-url") return text(s.FbGraphUrl);
    if (name == "fb-app-id") return text(s.FbAppId);
    if (name == "fb-app-secret") return text(s.FbAppSecret);
    if (name == "google-jwks-url") return text(s.GoogleJwksUrl);
    if (name == "google-client-id") return text(s.GoogleClientId);
    if (name == "apple-jwks-url") return text(s.AppleJwksUrl);
    if (name == "apple-client-id") return text(s.AppleClientId);
    if (name == "io-threads") return number(s.IoThreads, 0, 64);
    if (name == "max-connections") return number(s.MaxConnections, 1, 1000000);
    if (name == "max-connections-per-address") return number(s.MaxConnectionsPerAddress, 1, 1000000);
    if (name == "head-timeout") return number(s.HeadTimeoutSeconds, 1, 3600);
    if (name == "min-body-rate") return number(s.MinBodyBytesPerSecond, 1, 1 << 30);
    if (name == "idle-timeout") return number(s.IdleTimeoutSeconds, 1, 3600);
    if (name == "max-headers") return number(s.MaxHeaderCount, 1, 10000);
    if (name == "max-header-bytes") return number(s.MaxHeaderBytes, 1024, 1024 * 1024);
    if (name == "stop-grace") return number(s.StopGraceSeconds, 0, 3600);
    if (name == "trusted-proxy") {
        // A list in the file, or one text of ranges between commas; given again, it replaces the first.
        std::vector<std::string> ranges;
        if (value.is_array()) {
            for (const auto& item : value) {
                if (!item.is_string()) { error = "trusted-proxy needs addresses or CIDR ranges as text"; return false; }
                ranges.push_back(item.get<std::string>());
            }
        } else if (value.is_string()) {
            std::stringstream list(value.get<std::string>());
            // "a,b" gives two ranges and empty text gives none, so an empty flag clears the list
            // from the file. Spaces around a comma stay part of the range handed to Add.
            for (std::string range; std::getline(list, range, ',');) ranges.push_back(range);
        } else {
            error = "trusted-proxy needs addresses or CIDR ranges";
            return false;
        }
        s.TrustedProxy = TrustedProxies();
        for (const auto& range : ranges) {
            // The first range refused ends the whole setting, with the message Add wrote.
            if (!s.TrustedProxy.Add(range, error)) return false;
        }
        return true;
    }
    if (name == "remote-config") {
        if (!value.is_object()) { error = "remote-config needs an object"; return false; }
        // Kept as given: only its being an object is checked, not the keys inside.
        s.RemoteConfig = value;
        return true;
    }
    if (name == "db-pool") return number(s.DbPoolSize, 1, 1024);
    if (name == "db-timeout") return number(s.DbTimeoutSeconds, 1, 600);
    if (name == "signin-rate") return number(s.SigninPerMinute, 0, 1000000);
    if (name == "signin-backoff") return number(s.SigninBackoffSeconds, 0, 24 * 3600);
    if (name == "score-rate") return number(s.ScoresPerMinute, 0, 1000000);
    if (name == "event-retention-days") return number(s.EventRetentionDays, 0, 100000);
    if (name == "score-retention-days") return number(s.ScoreRetentionDays, 0, 100000);
    // A mistyped flag or file key stops the start here instead of being ignored. A new setting
    // needs its line above this one, and its text in HelpText.
    error = "unknown setting: " + name;
    return false;
}

// The app secret may come from the environment instead of a flag. Provider endpoints carry tokens
// and that secret: HTTPS only, plain HTTP only to this machine (a provider faked for tests).
bool CheckSignIn(Settings& s, std::string& error) {
    // The environment is read only when neither file nor flag gave a secret, so both of those win
    // over it.
    if (s.FbAppSecret.empty()) {
        const char* secret = std::getenv("TILVO_FB_APP_SECRET");
        if (secret) s.FbAppSecret = secret;
    }
    // True when exactly one of the two is set; with both empty, Facebook linking is simply off. A
    // secret from the environment counts too, so having it there without an app id also ends in
    // this error.
    if (s.FbAppId.empty() != s.FbAppSecret.empty()) {
        error = "fb-app-id and fb-app-secret go together";
        return false;
    }
    // A provider that is not turned on gets a null pointer and is skipped below, so its URL cannot
    // stop the start.
    const std::pair<const char*, const std::string*> urls[] = {
        {"fb-graph-url", s.FacebookLinking() ? &s.FbGraphUrl : nullptr},
        {"google-jwks-url", s.GoogleClientId.empty() ? nullptr : &s.GoogleJwksUrl},
        {"apple-jwks-url", s.AppleClientId.empty() ? nullptr : &s.AppleJwksUrl},
    };
    for (const auto& [name, url] : urls) {
        if (!url) continue;
        if (const std::string problem = ProviderClient::Problem(*url); !problem.empty()) {
            error = std::string(name) + " " + problem;
            return false;
        }
    }
    return true;
}

}  // namespace

// Covers the whole IPv4 block that starts with 127, not one address: 0x7F000001 in host order
// shifted right by 24 leaves 0x7F, which is 127. The ntohl is needed because the socket address
// holds its bytes in network order. A family other than IPv4 and IPv6 is not loopback.
bool IsLoopbackSocketAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
        // An IPv4 address mapped into IPv6 sits in the last four of the 16 bytes, so byte 12 is
        // its first number.
        return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

// What the listening socket would be bound to: every address the name resolves to must be a
// loopback one, since a name is only text ("127.example.net" is not loopback).
bool IsLoopbackAddress(const std::string& host) {
    if (host.empty()) return false;  // the wildcard address
    addrinfo hints{};
    // Asks for IPv4 and IPv6 results alike, so a name that is loopback in one family and not in
    // the other is noticed.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    // A name that does not resolve counts as not loopback, which makes FromCommandLine refuse
    // plain HTTP on it.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    bool loopback = true;
    for (const addrinfo* a = found; a; a = a->ai_next) loopback = loopback && IsLoopbackSocketAddress(a->ai_addr);
    freeaddrinfo(found);
    return loopback;
}

// The base that paths are appended to, without a slash at its end. With no public URL set it is
// built from the listening address, so it is only right once Port is: after binding with port 0,
// Server::Bind stores the real port and has the texts that use this URL made again.
std::string Settings::EffectivePublicUrl() const {
    if (!PublicUrl.empty()) {
        std::string url = PublicUrl;
        while (!url.empty() && url.back() == '/') url.pop_back();
        return url;
    }
    // A colon occurs in an IPv6 address but not in a host name or an IPv4 one. Brackets keep it
    // apart from the port: "::1" with port 8787 becomes "[::1]:8787".
    const std::string host = Listen.find(':') != std::string::npos ? "[" + Listen + "]" : Listen;
    return (UsesTls() ? "https://" : "http://") + host + ":" + std::to_string(Port);
}

std::string Settings::EffectiveDatabase() const {
    if (!Database.empty()) return Database;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An XDG_DATA_HOME that is set but empty counts as unset. Without HOME as well, the path
    // starts at the working directory.
    const std::string root = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
    return "sqlite:" + root + "/tilvo/server/tilvo.db";
}

int Settings::EffectiveThreads() const {
    if (Threads > 0) return Threads;
    // Handlers only: connections wait on the socket threads, so a handler waiting on storage is what holds a worker.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // 4 cores give 16 threads and 12 give 24. hardware_concurrency may return 0 when it cannot
    // tell, which the max above turns into 1.
    return std::max(16, cores * 2);
}

int Settings::EffectiveIoThreads() const {
    if (IoThreads > 0) return IoThreads;
    // Replies in memory and most storage calls are made on these threads, and a storage call may
    // wait (a database round trip, a batch of results being written): twice the cores the process
    // may run on, and enough that a few connections each have a thread of their own.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // The affinity mask counts only the processors this process may use, so one pinned to 12 of 64
    // gets 24 threads, not 64. If the mask cannot be read, the machine's count is used, and even a
    // 0 from there ends as 16 through the clamp.
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores * 2, 16, 64);
}

// The defaults and limits in this text are written by hand. Nothing ties them to the fields of
// Settings or to the ranges in Apply, so a change there has to be repeated here.
std::string Settings::HelpText() {
    // The test clock exists only in developer builds: a player's server reads the real one.
    std::string help = R"(Usage: tilvo-server [options]
  --config FILE          JSON file with any of the settings below (keys without "--"); flags win
  --listen ADDR          address to listen on (default 127.0.0.1); plain HTTP only on loopback
  --port N               port (default 8787; 0 picks a free one and prints it)
  --db URL               sqlite:PATH or postgresql://... (default sqlite: under the user's data folder)
  --content DIR          content folder: themes.json, thumbnails, asset groups (default content/server)
  --web-root DIR         the game's browser build (make web: build/web/play), served at /play/ (default none)
  --cors-origin ORIGIN   one other origin (https://host[:port]) whose pages may call the server:
                         its requests get CORS headers and its preflights an answer (default none)
  --public-url URL       base URL clients reach this server at (used in thumbnail URLs)
  --cert FILE --key FILE serve HTTPS with this certificate and private key (PEM)
  --access-log WHERE     "-" (process log, default), "off" or a file path
  --log-level LEVEL      least severe lines logged: error, warning, info (default, or $TILVO_LOG_LEVEL)
                         or debug; under systemd each line carries its journal priority
  --threads N            handler threads (default: from the cores)
  --token-ttl SECONDS    lifetime of issued tokens (default 2592000, 30 days)
  --save-history N       saves kept per account, the latest included (default 5)
  --leaderboard-size N   rows per leaderboard (default 20)
  --signup-rate N        sign-ups per minute per client address (default 30; 0 = no limit)
  --event-rate N         events per minute per client address (default 600; 0 = no limit)
  --max-body BYTES       largest request body accepted (default 262144)
  --max-body-memory BYTES  request bodies held at once, all connections together; a request beyond
                         it is answered 503 (default 67108864)
)";
    // The text is cut in two around this line because a raw string cannot leave out a part by
    // itself.
    if constexpr (build::DeveloperShortcuts) help += "  --clock-file FILE      tests: seconds to add to the clock, read from FILE whenever the time is taken\n";
    help += R"(  --fb-app-id ID         Facebook app whose access tokens /fblink accepts (with the secret)
  --fb-app-secret SECRET the app's secret; better in the --config file or TILVO_FB_APP_SECRET
  --fb-graph-url URL     Graph API base for token inspection (default https://graph.facebook.com)
  --google-client-id ID  client id Google ID tokens must be issued to; turns /glink on
  --google-jwks-url URL  Google's signing keys (default https://www.googleapis.com/oauth2/v3/certs)
  --apple-client-id ID   client id Apple identity tokens must be issued to; turns /alink on
  --apple-jwks-url URL   Apple's signing keys (default https://appleid.apple.com/auth/keys)
  --db-pool N            PostgreSQL connections per instance (default 16)
  --db-timeout SECONDS   longest a storage call may take; beyond it the call answers unavailable (default 5)
  --signin-rate N        sign-ins per minute per client address (default 60; 0 = no limit)
  --signin-backoff SECS  longest wait of an address after repeated failed sign-ins (default 300; 0 = none)
  --score-rate N         results per minute per account (default 30; 0 = no limit)
  --event-retention-days N  days analytics events are kept (default 30; 0 = for ever)
  --score-retention-days N  days results beyond each account's bests are kept (default 90; 0 = for ever)
  --io-threads N         socket threads (default: two a core, 16 to 64)
  --max-connections N    connections open at once (default 10000)
  --max-connections-per-address N
                         connections open at once from one client address (default 64)
  --head-timeout SECONDS a request line and its headers must arrive within this (default 10)
  --min-body-rate BYTES  slowest request body accepted, bytes a second after that grace (default 1024)
  --idle-timeout SECONDS a kept-alive connection with no request is closed after this (default 5)
  --max-headers N        most request headers (default 64)
  --max-header-bytes N   request line and headers together (default 16384)
  --stop-grace SECONDS   on SIGTERM, time requests in flight have to finish (default 10)
  --trusted-proxy LIST   proxies (addresses or CIDR ranges, between commas) whose PROXY protocol
                         header or X-Forwarded-For gives the client's address (default none)
  --help                 this text
  --version              the server's version
)";
    return help;
}

// Returns the settings, or nothing with the reason in message. helpAsked tells the two empty
// results apart: true means message is the text the user asked for, false means it is an error.
// Arguments are read from left to right, so a malformed one before --help is reported instead of
// the help.
std::optional<Settings> Settings::FromCommandLine(const std::vector<std::string>& args, std::string& message, bool& helpAsked) {
    Settings s;
    helpAsked = false;
    // Flags wait here until all arguments are read, because --config may stand after them and the
    // file has to be applied first.
    std::vector<std::pair<std::string, std::string>> flags;
    std::string configFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            helpAsked = true;
            message = HelpText();
            return std::nullopt;
        }
        if (arg == "--version") {
            // The version is handed back the same way as the help: text that was asked for, not a
            // failure.
            helpAsked = true;
            message = std::string("tilvo-server ") + build::PackageVersion + "\n";
            return std::nullopt;
        }
        if (arg.rfind("--", 0) != 0) {
            message = "unexpected argument: " + arg;
            return std::nullopt;
        }
        std::string name = arg.substr(2);
        std::string value;
        // Only the first "=" splits, so a value may hold more of them: "--name=a=b" gives the
        // value "a=b".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like. In "--port --threads 8" the
            // port's value is "--threads", which Apply then refuses as not a whole number.
            value = args[++i];
        } else {
            message = arg + " needs a value";
            return std::nullopt;
        }
        // Given twice, the last file wins and the first is never opened. Inside a file "config" is
        // an unknown setting, so files cannot include one another.
        if (name == "config") configFile = value;
        else flags.emplace_back(name, value);
    }
    if (!configFile.empty()) {
        std::ifstream in(configFile);
        if (!in) {
            message = "cannot read configuration file " + configFile;
            return std::nullopt;
        }
        // With exceptions turned off, broken JSON comes back as a discarded value. That is not an
        // object either, so one test catches both cases.
        auto doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_object()) {
            message = "configuration file " + configFile + " is not a JSON object";
            return std::nullopt;
        }
        for (auto& [key, value] : doc.items()) {
            if (!Apply(s, key, value, message)) return std::nullopt;
        }
    }
    // Applied in the order given, so the last of a repeated flag wins.
    for (auto& [name, value] : flags) {
        nlohmann::json v = value;
        // The one flag whose value is itself JSON. Text that does not parse becomes a discarded
        // value, which Apply refuses because it is not an object.
        if (name == "remote-config") {
            v = nlohmann::json::parse(value, nullptr, false);
        }
        if (!Apply(s, name, v, message)) return std::nullopt;
    }
    if (!CheckSignIn(s, message)) return std::nullopt;
    if (s.CertFile.empty() != s.KeyFile.empty()) {
        message = "--cert and --key go together";
        return std::nullopt;
    }
    // Tested on the final values, so a certificate from the file permits an address from a flag.
    // With TLS on, the name is not resolved at all.
    if (!s.UsesTls() && !IsLoopbackAddress(s.Listen)) {
        message = "plain HTTP is served only on loopback; give --cert and --key to listen on " + s.Listen;
        return std::nullopt;
    }
    return s;
}

}  // namespace tilvo::server
