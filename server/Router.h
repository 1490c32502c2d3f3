// The route table: a method and a path pattern to a handler, tried in the order registered.
#pragma once

#include "server/Request.h"
#include "server/Response.h"

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace tilvo::server {

class Router {
public:
    using Handler = std::function<void(const Request&, Response&)>;
    // Where a route's handler runs. One whose reply is already in memory is answered on the socket
    // thread, sparing two thread switches; a storage call, usually as quick, too while storage
    // answers quickly (StorageInlineBudget); anything that may wait long or works the CPU hard
    // (password hashes, files, the network) runs on the handler pool, so that the sockets never
    // wait for it.
    enum class Runs { OnPool, Storage, InMemory };

    void Get(const std::string& pattern, Handler handler, Runs runs = Runs::OnPool);  // HEAD is answered by the same handler
    void Post(const std::string& pattern, Handler handler, Runs runs = Runs::OnPool);
    // Runs the first route whose pattern matches the whole decoded path (captures in req.matches);
    // false when none does.
    bool Dispatch(Request& req, Response& res) const;
    Runs Where(const Request& req) const;  // InMemory when no route answers the request

private:
    struct Route {
        std::string Method;
        std::string Literal;  // the pattern, when it is a plain path: compared as text, far cheaper than the regex
        std::regex Pattern;
        Handler Run;
        Runs Where;
    };
    const Route* Find(const Request& req, std::smatch* matches) const;
    void Add(const char* method, const std::string& pattern, Handler handler, Runs runs);
    std::vector<Route> _routes;
};

}  // namespace tilvo::server
