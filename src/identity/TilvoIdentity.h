// The player's account at an outside sign-in service, as far as the game needs it: the service's
// user id, a token that proves the sign-in to the backend, an authorization code where the
// service gives one, a display name and a profile picture URL. Each identity shows its own
// sign-in failures in a message box and reports every outcome to a completion taking `error`.
#pragma once

#include <functional>
#include <string>

namespace tilvo {

class TilvoIdentity {
public:
    using Callback = std::function<void(bool error)>;

    virtual ~TilvoIdentity() = default;

    virtual std::string Id() const = 0;
    virtual std::string Token() const = 0;     // a credential
    virtual std::string AuthCode() const = 0;  // a credential
    virtual std::string FullName() const = 0;
    virtual std::string PictureUrl() const = 0;

    virtual bool Init(Callback cb) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual bool SilentLogin(Callback cb) = 0;
    virtual bool Login(Callback cb) = 0;
    virtual bool Logout(Callback cb) = 0;
    // Once per frame from the identity manager: hands results of the service to the main thread.
    virtual void Tick() {}
};

}  // namespace tilvo
