/*
 * Supplies the sign-in addresses and ids, from a registered set or else from the build.
 */
#include "identity/IdentitySettings.h"

#include "BuildSettings.h"
#include "engine/core/Services.h"

namespace tilvo {

IdentitySettings IdentitySettings::Build() {
    // Values fill the fields by position, so their order must follow the declaration.
    return {build::FacebookAppId, build::FacebookAuthUrl, build::FacebookTokenUrl,
            build::FacebookGraphUrl, build::GoogleWebClientId, build::AppleServiceId};
}

// A base ending in "//" loses both slashes before the paths are joined.
IdentitySettings IdentitySettings::ForProvider(std::string base, IdentitySettings from) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    from.FacebookAuthUrl = base + "/dialog/oauth";
    from.FacebookTokenUrl = base + "/oauth/access_token";
    from.FacebookGraphUrl = base;
    return from;
}

const IdentitySettings& IdentitySettings::Current() {
    if (const auto* registered = engine::Services::Get<IdentitySettings>()) return *registered;
    static const IdentitySettings built = Build();
    return built;
}

}  // namespace tilvo
