/*
 * Chooses the factories that create the sign-in libraries, preferring a registered set.
 */
#include "identity/SignInClients.h"

#include "engine/core/Services.h"
#include "identity/DesktopFacebookLogin.h"

namespace tilvo {

SignInClients SignInClients::Build() {
    SignInClients clients;
    clients.Facebook = [] { return std::make_unique<DesktopFacebookLogin>(); };
    return clients;
}

const SignInClients& SignInClients::Current() {
    if (const auto* registered = engine::Services::Get<SignInClients>()) return *registered;
    // Built once, on the first call that finds nothing registered; a later registration still
    // takes precedence.
    static const SignInClients built = Build();
    return built;
}

}  // namespace tilvo
