// Header lines by name, names compared without regard to case, in the order they came.
#pragma once

#include <map>
#include <string>

namespace tilvo::server {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

using HeaderFields = std::multimap<std::string, std::string, CaseInsensitiveLess>;

}  // namespace tilvo::server
