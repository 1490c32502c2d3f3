// The Facebook client library as the Facebook identity uses it: initialisation, login with read
// permissions, the current access token and Graph requests. One implementation per platform
// (DesktopFacebookLogin on desktop); tests put in a fake. Every completion runs on the main
// thread, inside a call of Tick() at the latest.
#pragma once

#include "engine/core/Time.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tilvo {

class FacebookLogin {
public:
    struct AccessToken {
        std::string UserId;
        std::string TokenString;  // a credential: masked in every log line
        engine::Ticks ExpirationTime = 0;
        std::vector<std::string> Permissions;
    };
    struct GraphResult {
        std::string Error;  // empty on success
        std::vector<std::pair<std::string, std::string>> ResultDictionary;  // top-level keys, in order
    };

    virtual ~FacebookLogin() = default;

    virtual bool IsInitialized() const = 0;
    virtual bool IsLoggedIn() const = 0;  // a token that has not expired
    // onInitComplete runs in a later frame; onHideUnity when the library covers the game.
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool shown)> onHideUnity) = 0;
    virtual void ActivateApp() = 0;    // at initialisation, and whenever the game comes to the front again
    virtual void DeactivateApp() {}    // the game went to the back (to the browser, say)
    // onResult runs once the login has ended either way; IsLoggedIn() then tells which.
    virtual void LogInWithReadPermissions(std::vector<std::string> permissions, std::function<void()> onResult) = 0;
    virtual const AccessToken* CurrentAccessToken() const = 0;  // null when not logged in
    virtual void GraphGet(const std::string& query, std::function<void(const GraphResult&)> onResult) = 0;
    virtual void Tick() {}  // once per frame: delivers results that arrived off the main thread
};

}  // namespace tilvo
