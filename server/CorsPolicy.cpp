/*
 * Decides from a request's Origin header whether a reply may be read by the one configured origin,
 * and writes the headers that say so. A preflight passes IsPreflight, then AnswerPreflight, which
 * ends in Decorate on both its paths; other replies need Decorate alone. The configured text is
 * the only state and is not changed after construction.
 */
#include "server/CorsPolicy.h"

#include "server/Reply.h"

#include <algorithm>
#include <cctype>

namespace tilvo::server {

namespace {
// Caches must keep the replies to each origin apart once they differ by it.
void AddVaryOrigin(Response& res) {
    // Decorate can run twice on one reply, as AnswerPreflight calls it and so does the session, so
    // a list that already names Origin is left alone. "Accept" becomes "Accept, Origin".
    const auto vary = res.headers.find("Vary");
    if (vary == res.headers.end()) res.set_header("Vary", "Origin");
    else if (vary->second.find("Origin") == std::string::npos) vary->second += ", Origin";
}
}  // namespace

CorsPolicy::CorsPolicy(std::string origin) : _origin(std::move(origin)) {}

std::optional<std::string> CorsPolicy::Origin(std::string_view text) {
    std::string origin(text);
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t scheme = origin.find("://");
    if (scheme == std::string::npos || (origin.compare(0, scheme, "http") != 0 && origin.compare(0, scheme, "https") != 0)) return std::nullopt;
    const std::string_view host = std::string_view(origin).substr(scheme + 3);
    if (host.empty() || host.front() == ':' || host.back() == ':') return std::nullopt;
    // The character check is what rejects a path or a trailing slash, since '/' is not among those
    // let through.
    for (const unsigned char c : host) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return std::nullopt;
    }
    return origin;
}

// An exact comparison: an _origin with capitals would not match the lower case that browsers send.
bool CorsPolicy::FromOrigin(const Request& req) const { return On() && req.get_header_value("Origin") == _origin; }

bool CorsPolicy::IsPreflight(const Request& req) const {
    return On() && req.method == "OPTIONS" && req.has_header("Origin") && req.has_header("Access-Control-Request-Method");
}

void CorsPolicy::AnswerPreflight(const Request& req, Response& res) const {
    if (!FromOrigin(req)) {
        Reply::Fail(res, "REQ-EORIGIN", "cross-origin requests are not allowed from this origin", 403);
        return Decorate(req, res);
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST");
    // The headers it asks for are what the game's own requests carry (Content-Type, If-None-Match):
    // the origin is trusted, so they are allowed as asked.
    if (req.has_header("Access-Control-Request-Headers")) res.set_header("Access-Control-Allow-Headers", req.get_header_value("Access-Control-Request-Headers"));
    res.set_header("Access-Control-Max-Age", std::to_string(MAX_AGE_SECONDS));
    Decorate(req, res);
}

void CorsPolicy::Decorate(const Request& req, Response& res) const {
    if (!On()) return;
    // Vary goes out before the origin is compared, so refused origins get it too; otherwise a
    // cache could hand their reply, without the allowing header, to the allowed origin.
    AddVaryOrigin(res);
    if (!FromOrigin(req)) return;
    res.set_header("Access-Control-Allow-Origin", _origin);
    res.set_header("Access-Control-Expose-Headers", "ETag, Retry-After");
}

}  // namespace tilvo::server
