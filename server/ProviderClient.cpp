/*
 * Splits a provider's base URL, judges whether requests may go to it, and makes size-capped GETs
 * below it. Problem and the constructor use the same split, so a URL that passes the first can be
 * stored by the second. The constructor keeps only an origin and a base path, and Get builds a new
 * HTTP client from them on each call, so calls share no connection or changing state.
 */
#include "server/ProviderClient.h"

#include <httplib.h>

#include <arpa/inet.h>

namespace tilvo::server {

namespace {
constexpr time_t TIMEOUT_SECONDS = 5;
constexpr size_t MAX_ANSWER_BYTES = 256 * 1024;  // key sets and inspections are a few KiB

struct Parts {
    std::string Scheme;
    std::string Host;  // without brackets
    std::string Port;
    std::string Path;
};

std::optional<Parts> Split(const std::string& url) {
    Parts p;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    p.Scheme = url.substr(0, schemeEnd);
    const size_t hostStart = schemeEnd + 3;
    const size_t pathStart = url.find('/', hostStart);
    std::string authority = url.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    p.Path = pathStart == std::string::npos ? "" : url.substr(pathStart);
    // With user info the text before the first colon would not be the host, and a query or
    // fragment in the path would swallow the path Get appends.
    if (authority.find('@') != std::string::npos || p.Path.find_first_of("?#") != std::string::npos) return std::nullopt;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        p.Host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            p.Port = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.find(':');
        p.Host = authority.substr(0, colon);
        if (colon != std::string::npos) p.Port = authority.substr(colon + 1);
    }
    if (p.Host.empty() || p.Host.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
    if (!p.Port.empty() && (p.Port.size() > 5 || p.Port.find_first_not_of("0123456789") != std::string::npos)) return std::nullopt;
    while (!p.Path.empty() && p.Path.back() == '/') p.Path.pop_back();
    return p;
}

// An address literal of this machine; a name that merely starts like one is not.
bool IsLoopbackLiteral(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}
}  // namespace

std::string ProviderClient::Problem(const std::string& url) {
    const auto parts = Split(url);
    if (!parts) return "is not a URL of the form scheme://host[:port][/path]";
    if (parts->Scheme == "https") return "";
    if (parts->Scheme == "http") return IsLoopbackLiteral(parts->Host) ? "" : "must use https (plain http only to a loopback address)";
    return "must use https";
}

ProviderClient::ProviderClient(const std::string& baseUrl) {
    const auto parts = Split(baseUrl);
    if (!parts) return;
    // Split took the brackets off, and a host written without them ends at its first colon, so a
    // colon here means an IPv6 literal. It needs its brackets back to keep the port apart.
    const std::string host = parts->Host.find(':') != std::string::npos ? "[" + parts->Host + "]" : parts->Host;
    _origin = parts->Scheme + "://" + host + (parts->Port.empty() ? "" : ":" + parts->Port);
    _basePath = parts->Path;
}

std::optional<ProviderClient::Answer> ProviderClient::Get(const std::string& pathAndQuery) const {
    // Still empty when the constructor could not split its URL.
    if (_origin.empty()) return std::nullopt;
    httplib::Client http(_origin);
    http.enable_server_certificate_verification(true);
    http.set_follow_location(false);
    http.set_connection_timeout(TIMEOUT_SECONDS, 0);
    http.set_read_timeout(TIMEOUT_SECONDS, 0);
    http.set_write_timeout(TIMEOUT_SECONDS, 0);
    Answer answer;
    bool tooLarge = false;
    auto result = http.Get(
        _basePath + pathAndQuery, httplib::Headers{{"Accept", "application/json"}},
        [&](const httplib::Response& response) {
            answer.Status = response.status;
            return true;
        },
        [&](const char* data, size_t length) {
            // Tested before appending, so Body never exceeds the cap; returning false aborts the
            // transfer.
            if (answer.Body.size() + length > MAX_ANSWER_BYTES) {
                tooLarge = true;
                return false;
            }
            answer.Body.append(data, length);
            return true;
        });
    // An error status or an unfollowed redirect is still an answer, and the caller must look at
    // Status.
    if (!result || tooLarge) return std::nullopt;
    return answer;
}

}  // namespace tilvo::server
