// The sign-in providers this server can check identities with, from the settings. A provider
// whose client id (and for Facebook the app secret) is not set has no verifier: its link path
// answers that linking is unavailable.
#pragma once

#include "server/FacebookTokenVerifier.h"
#include "server/IdTokenVerifier.h"
#include "server/Settings.h"

#include <memory>

namespace tilvo::server {

class IdentityVerifiers {
public:
    explicit IdentityVerifiers(const Settings& settings);

    const FacebookTokenVerifier* Facebook() const { return _facebook.get(); }
    IdTokenVerifier* Google() const { return _google.get(); }
    IdTokenVerifier* Apple() const { return _apple.get(); }

private:
    std::unique_ptr<FacebookTokenVerifier> _facebook;
    std::unique_ptr<IdTokenVerifier> _google;
    std::unique_ptr<IdTokenVerifier> _apple;
};

}  // namespace tilvo::server
