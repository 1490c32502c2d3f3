// Random credentials and their stored forms. Passwords get a slow salted hash (argon2id);
// tokens carry 256 random bits, so one SHA-256 is enough to keep them unreadable at rest.
#pragma once

#include <string>
#include <string_view>

namespace tilvo::server {

class Crypto {
public:
    static std::string RandomBase64Url(size_t bytes);   // URL-safe, no padding: needs no escaping anywhere
    static std::string Sha256Hex(std::string_view text);
    static std::string HashPassword(std::string_view password);  // encoded argon2id string with its salt
    static bool VerifyPassword(std::string_view password, const std::string& encoded);
};

}  // namespace tilvo::server
