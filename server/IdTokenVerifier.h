// Checks an OpenID ID token (Google, Apple): an RS256 JSON Web Token signed with one of the
// provider's published keys, from one of its issuers, for our client id, not expired, about
// the user the device says it is.
#pragma once

#include "server/JwksCache.h"
#include "server/VerifiedIdentity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tilvo::server {

class IdTokenVerifier {
public:
    static constexpr int64_t LEEWAY_SECONDS = 60;  // clocks of device, provider and server differ a little

    IdTokenVerifier(const std::string& jwksUrl, std::vector<std::string> issuers, std::string audience);

    VerifiedIdentity Verify(const std::string& token, const std::string& subject, int64_t now);

private:
    JwksCache _keys;
    std::vector<std::string> _issuers;
    std::string _audience;
};

}  // namespace tilvo::server
