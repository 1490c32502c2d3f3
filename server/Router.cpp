/*
 * Keeps the routes in a vector and answers a request with the first one, in registration order,
 * whose method and path fit. Dispatch and Where both look a request up through Find, so the thread
 * chosen for it and the handler run come from the same rule.
 */
#include "server/Router.h"

namespace tilvo::server {

void Router::Get(const std::string& pattern, Handler handler, Runs runs) { Add("GET", pattern, std::move(handler), runs); }

void Router::Post(const std::string& pattern, Handler handler, Runs runs) { Add("POST", pattern, std::move(handler), runs); }

void Router::Add(const char* method, const std::string& pattern, Handler handler, Runs runs) {
    // Without a regex special character a pattern can match only itself, so "/save" is kept as
    // text. "/groups/([^/]+)" leaves Literal empty, which tells Find to use the regex.
    const bool literal = pattern.find_first_of(".[]()*+?{}|^$\\") == std::string::npos;
    _routes.push_back({method, literal ? pattern : std::string(), std::regex(pattern), std::move(handler), runs});
}

const Router::Route* Router::Find(const Request& req, std::smatch* matches) const {
    const std::string_view method = req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
    std::smatch ignored;
    for (const auto& route : _routes) {
        if (route.Method != method) continue;
        if (!route.Literal.empty()) {
            if (req.path != route.Literal) continue;
            // A plain path has no captures, so old ones must not stay behind.
            if (matches) *matches = std::smatch();
            return &route;
        }
        if (std::regex_match(req.path, matches ? *matches : ignored, route.Pattern)) return &route;
    }
    return nullptr;
}

bool Router::Dispatch(Request& req, Response& res) const {
    // The captures point into req.path, which outlives the handler call.
    const Route* route = Find(req, &req.matches);
    if (!route) return false;
    route->Run(req, res);
    return true;
}

Router::Runs Router::Where(const Request& req) const {
    const Route* route = Find(req, nullptr);
    return route ? route->Where : Runs::InMemory;
}

}  // namespace tilvo::server
