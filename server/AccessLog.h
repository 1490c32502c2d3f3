// One JSON line per request. Queries go through the credential mask once percent-decoded, as the
// handlers read them (local ids keep a short prefix only); bodies are never logged.
#pragma once

#include "server/Request.h"
#include "server/Response.h"

#include <fstream>
#include <mutex>
#include <string>

namespace tilvo::server {

class AccessLog {
public:
    explicit AccessLog(const std::string& where);  // "-", "off" or a file path
    void Write(const Request& req, const Response& res, double milliseconds);
    static std::string Line(const Request& req, const Response& res, double milliseconds);

private:
    bool _enabled = true;
    bool _toFile = false;
    std::mutex _mutex;
    std::ofstream _file;
};

}  // namespace tilvo::server
