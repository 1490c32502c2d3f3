// The route table: a method and a path pattern to a handler, tried in the order registered.
#pragma once

#include <httplib.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace tilvo::server {

class Router {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    void Get(const std::string& pattern, Handler handler);   // HEAD is answered by the same handler
    void Post(const std::string& pattern, Handler handler);
    // Runs the first route whose pattern matches the whole decoded path (captures in req.matches);
    // false when none does.
    bool Dispatch(httplib::Request& req, httplib::Response& res) const;

private:
    struct Route {
        std::string Method;
        std::regex Pattern;
        Handler Run;
    };
    std::vector<Route> _routes;
};

}  // namespace tilvo::server
