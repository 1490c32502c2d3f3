// What a provider confirmed about a sign-in, or why it did not.
#pragma once

#include <string>

namespace tilvo::server {

struct VerifiedIdentity {
    bool Verified = false;
    std::string Refusal;     // why not, for the log: never holds the token
    std::string Name;        // as the provider states it; empty when it does not
    std::string PictureUrl;  // likewise
};

}  // namespace tilvo::server
