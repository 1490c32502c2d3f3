// The unpadded URL-safe base64 of JSON Web Tokens and keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tilvo::server {

class Base64Url {
public:
    static std::string Encode(std::string_view bytes);
    // Nothing for any character outside the alphabet, padding included, or a length no encoder makes.
    static std::optional<std::string> Decode(std::string_view text);
};

}  // namespace tilvo::server
