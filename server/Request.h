// A request as the transport hands it to a route: method, target and decoded path, headers,
// body, the client's address, and the route pattern's captures. The members keep the names the
// handlers have always read (method, path, body, remote_addr, matches, get_header_value ...), so
// a handler reads the same whichever transport made it.
#pragma once

#include "server/HeaderFields.h"

#include <regex>
#include <string>

namespace tilvo::server {

struct Request {
    std::string method;
    std::string target;       // as sent: path and query, the query not decoded
    std::string path;         // the target's path, percent-decoded
    std::string version;      // "HTTP/1.1" or "HTTP/1.0"
    HeaderFields headers;
    std::string body;
    std::string remote_addr;  // the client's (behind a trusted proxy, the one it names)
    int remote_port = -1;
    std::string local_addr;
    int local_port = -1;
    std::smatch matches;      // the route pattern's captures, pointing into `path`

    bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string get_header_value(const std::string& name) const;  // the first line's value, or ""
};

}  // namespace tilvo::server
