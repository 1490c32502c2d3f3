// If-None-Match as RFC 9110 (13.1.2) reads it, for every reply that carries an ETag.
#pragma once

#include <string_view>

namespace tilvo::server {

class IfNoneMatch {
public:
    // True when the header ("*", or a list of tags compared weakly, W/ aside) names the tag.
    static bool Matches(std::string_view header, std::string_view etag);
};

}  // namespace tilvo::server
