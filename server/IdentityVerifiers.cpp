/*
 * Builds a token verifier for each provider whose settings are filled in and leaves the others
 * null.
 */
#include "server/IdentityVerifiers.h"

namespace tilvo::server {

IdentityVerifiers::IdentityVerifiers(const Settings& s) {
    if (s.FacebookLinking()) _facebook = std::make_unique<FacebookTokenVerifier>(s.FbGraphUrl, s.FbAppId, s.FbAppSecret);
    if (!s.GoogleClientId.empty()) {
        // Issuers are compared as exact text, so both spellings Google uses are listed.
        _google = std::make_unique<IdTokenVerifier>(s.GoogleJwksUrl, std::vector<std::string>{"https://accounts.google.com", "accounts.google.com"},
                                                    s.GoogleClientId);
    }
    if (!s.AppleClientId.empty()) _apple = std::make_unique<IdTokenVerifier>(s.AppleJwksUrl, std::vector<std::string>{"https://appleid.apple.com"}, s.AppleClientId);
}

}  // namespace tilvo::server
