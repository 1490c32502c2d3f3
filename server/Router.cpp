#include "server/Router.h"

namespace tilvo::server {

void Router::Get(const std::string& pattern, Handler handler) { _routes.push_back({"GET", std::regex(pattern), std::move(handler)}); }

void Router::Post(const std::string& pattern, Handler handler) { _routes.push_back({"POST", std::regex(pattern), std::move(handler)}); }

bool Router::Dispatch(httplib::Request& req, httplib::Response& res) const {
    const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
    for (const auto& route : _routes) {
        if (route.Method != method) continue;
        // The captures point into req.path, which outlives the handler call.
        if (!std::regex_match(req.path, req.matches, route.Pattern)) continue;
        route.Run(req, res);
        return true;
    }
    return false;
}

}  // namespace tilvo::server
