// Checks a Facebook access token by asking the Graph API's token inspection with the app's own
// credentials: valid, issued to our app, not expired, for the user the device says it is.
#pragma once

#include "server/ProviderClient.h"
#include "server/VerifiedIdentity.h"

#include <cstdint>
#include <string>

namespace tilvo::server {

class FacebookTokenVerifier {
public:
    FacebookTokenVerifier(const std::string& graphUrl, std::string appId, std::string appSecret);

    // With the profile's name (when Graph gives it) and the Graph's picture URL of the verified user.
    VerifiedIdentity Verify(const std::string& accessToken, const std::string& userId, int64_t now) const;

private:
    ProviderClient _graph;
    std::string _graphUrl;
    std::string _appId;
    std::string _appSecret;
};

}  // namespace tilvo::server
