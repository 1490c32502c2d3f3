#include "server/AccessLog.h"

#include "server/Query.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tilvo::server {

AccessLog::AccessLog(const std::string& where) {
    if (where == "off") {
        _enabled = false;
    } else if (where != "-") {
        // Lines name client addresses and account traffic: the file is the owner's only, also one made before.
        const int fd = ::open(where.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        // Opened after the permissions are set, since the stream itself cannot choose a mode. A
        // failed open above is not reported there; it surfaces here if the stream fails too.
        _file.open(where, std::ios::app);
        if (!_file) throw std::runtime_error("cannot open access log " + where);
        _toFile = true;
    }
}


std::string AccessLog::Line(const Request& req, const Response& res, double milliseconds) {
    nlohmann::ordered_json line;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    line["ts"] = now;
    line["remote"] = req.remote_addr;
    line["method"] = req.method;
    line["path"] = req.path;
    const auto mark = req.target.find('?');
    line["query"] = mark == std::string::npos ? "" : engine::MaskCredentialsInQuery(Query::Decode(std::string_view(req.target).substr(mark + 1)));
    line["status"] = res.status;
    line["bytes"] = res.content_provider_ ? res.content_length_ : res.body.size();  // a streamed file has no body in memory
    line["ms"] = static_cast<double>(static_cast<int64_t>(milliseconds * 1000)) / 1000.0;
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AccessLog::Write(const Request& req, const Response& res, double milliseconds) {
    if (!_enabled) return;
    std::string line = Line(req, res, milliseconds);
    if (!_toFile) {
        engine::Log::InfoText("ACCESS " + line);
        return;
    }
    std::lock_guard lock(_mutex);
    _file << line << '\n';
    _file.flush();
}

}  // namespace tilvo::server
