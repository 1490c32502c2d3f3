/*
 * Looks up a header; absent and empty look alike here, has_header tells them apart.
 */
#include "server/Request.h"

namespace tilvo::server {

std::string Request::get_header_value(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

}  // namespace tilvo::server
