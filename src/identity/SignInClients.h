// Which client library each social identity gets. A platform layer, or a test with its fakes,
// registers its own set (engine::Services) before the scene is composed; otherwise the build's
// own: the desktop Facebook login, and no Google or Apple library (those come with the Android
// and iOS platform layers).
#pragma once

#include "identity/AppleSignIn.h"
#include "identity/FacebookLogin.h"
#include "identity/GoogleSignIn.h"

#include <functional>
#include <memory>

namespace tilvo {

struct SignInClients {
    std::function<std::unique_ptr<FacebookLogin>()> Facebook;
    std::function<std::unique_ptr<GoogleSignIn>()> Google;  // null, or a null result: none on this device
    std::function<std::unique_ptr<AppleSignIn>()> Apple;    // null, or a null result: not supported here

    static SignInClients Build();
    static const SignInClients& Current();  // the registered set, else Build()
};

}  // namespace tilvo
