/*
 * Orders header names by their lower-cased characters, which makes "ETag" and "etag" the same key
 * in HeaderFields.
 */
#include "server/HeaderFields.h"

#include <algorithm>
#include <cctype>

namespace tilvo::server {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

}  // namespace tilvo::server
