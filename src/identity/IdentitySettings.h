// Where the sign-in services are and who the game is to them. The build's settings by default; a
// development run pointed at another provider (tilvo --identity-provider URL, --fb-app-id ID)
// registers its own set for the run, and tests register one aimed at their fake provider.
#pragma once

#include <string>

namespace tilvo {

struct IdentitySettings {
    std::string FacebookAppId;     // empty: Facebook sign-in is off
    std::string FacebookAuthUrl;   // the authorisation page the browser opens
    std::string FacebookTokenUrl;  // authorisation code to access token
    std::string FacebookGraphUrl;  // Graph base: "/me" and the profile pictures
    std::string GoogleWebClientId; // never logged
    std::string AppleServiceId;

    static IdentitySettings Build();
    // Every Facebook address under one base URL, the way the fake provider of the tests and of
    // local development serves them: base + "/dialog/oauth", base + "/oauth/access_token", base.
    static IdentitySettings ForProvider(std::string base, IdentitySettings from = Build());
    static const IdentitySettings& Current();  // the registered set (engine::Services), else Build()
};

}  // namespace tilvo
