/*
 * Cuts an If-None-Match header at its commas and compares each piece with the reply's tag, both
 * stripped of surrounding blanks and the weak prefix.
 */
#include "server/IfNoneMatch.h"

namespace tilvo::server {

bool IfNoneMatch::Matches(std::string_view header, std::string_view etag) {
    auto opaque = [](std::string_view tag) {
        while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove_prefix(1);
        while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
        // W/"a1" and "a1" both become "a1", quotes kept, so they match.
        if (tag.size() >= 2 && tag[0] == 'W' && tag[1] == '/') tag.remove_prefix(2);
        return tag;
    };
    if (opaque(header) == "*") return true;
    while (!header.empty()) {
        const size_t comma = header.find(',');
        if (opaque(header.substr(0, comma)) == opaque(etag)) return true;
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace tilvo::server
