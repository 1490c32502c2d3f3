// Cross-origin access for one other origin (the game's page served by another host), off unless
// set: replies to requests from that origin carry Access-Control-Allow-Origin, and its preflight
// requests are answered. The game served at /play/ talks to its own origin and needs none of it.
#pragma once

#include "server/Request.h"
#include "server/Response.h"

#include <optional>
#include <string>
#include <string_view>

namespace tilvo::server {

class CorsPolicy {
public:
    static constexpr int MAX_AGE_SECONDS = 600;  // how long a browser may keep a preflight's answer

    explicit CorsPolicy(std::string origin = {});  // an origin as Origin() gives it; empty: off

    bool On() const { return !_origin.empty(); }
    // An OPTIONS request asking whether a cross-origin request may be sent; never one while off.
    bool IsPreflight(const Request& req) const;
    // 204 with what the origin may send, or 403 for another origin.
    void AnswerPreflight(const Request& req, Response& res) const;
    // The headers of any reply: that origin is allowed to read it.
    void Decorate(const Request& req, Response& res) const;

    // "scheme://host[:port]" (http or https) in lower case, as a browser sends it in Origin; nothing
    // for text that is no such origin ("*", a path, a trailing slash).
    static std::optional<std::string> Origin(std::string_view text);

private:
    bool FromOrigin(const Request& req) const;

    std::string _origin;
};

}  // namespace tilvo::server
