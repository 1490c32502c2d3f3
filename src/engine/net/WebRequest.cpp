/*
 * Looks up response headers and cancels requests. Cancelling only marks the request; WebRequests
 * drops the transfer behind it in a later Poll().
 */
#include "engine/net/WebRequest.h"

#include <algorithm>
#include <cctype>

namespace tilvo::engine {

std::string WebRequest::ResponseHeader(std::string_view name) const {
    const auto same = [name](const std::string& other) {
        return other.size() == name.size() && std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const auto& [key, value] : _headers)
        if (same(key)) return value;
    return {};
}

void WebRequest::Cancel() {
    // A finished request keeps its outcome, so cancelling late cannot turn a Success into
    // Cancelled.
    if (IsDone()) return;
    _result = WebResult::Cancelled;
    _error = "Request cancelled";
}

}  // namespace tilvo::engine
