// Query strings as the game sends them: plain concatenation, values not percent-encoded.
// Only "%XX" is decoded (in case a platform escapes spaces); "+" stays a plus.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tilvo::server {

class Query {
public:
    static Query Parse(std::string_view target);  // the request target, with or without "?"
    std::optional<std::string> Get(const std::string& key) const;  // the first value of `key`
    static std::string Decode(std::string_view text);               // "%XX" decoded, the rest as it is

private:
    std::multimap<std::string, std::string> _values;
};

}  // namespace tilvo::server
