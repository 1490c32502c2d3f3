// Sign in with Apple (iOS): the Apple user id, the identity token, the authorization code and
// the name, which Apple gives only at the app's first authorisation (later sign-ins in the run
// keep the name the identity already holds). Signed in only through Login in this run.
#pragma once

#include "engine/scene/Handle.h"
#include "identity/AppleSignIn.h"
#include "identity/TilvoIdentity.h"

#include <memory>

namespace tilvo {

class ScreenManager;

class AppleIdentity : public TilvoIdentity {
public:
    AppleIdentity();
    ~AppleIdentity() override;

    std::string Id() const override { return _id; }
    std::string Token() const override { return _token; }
    std::string AuthCode() const override { return _authCode; }
    std::string FullName() const override { return _fullName; }
    std::string PictureUrl() const override { return _pictureUrl; }

    bool Init(Callback cb) override;  // false where Sign in with Apple is not supported
    bool IsLoggedIn() const override { return isLogged; }
    bool SilentLogin(Callback cb) override;
    bool Login(Callback cb) override;
    bool Logout(Callback) override { return false; }
    void Tick() override;  // the Apple client's update: delivers its results

private:
    void LoginSuccess(const AppleSignIn::Credential& credential);
    void LoginError(const std::string& errorCodeName);

    std::string _id;
    std::string _token;
    std::string _authCode;
    std::string _fullName;
    std::string _pictureUrl;  // Apple gives no picture
    std::unique_ptr<AppleSignIn> appleAuthManager;
    engine::Handle<ScreenManager> screenManager;
    Callback initCB;
    Callback loginCB;
    bool isLogged = false;
    engine::LifeToken _life = engine::MakeLifeToken();
};

}  // namespace tilvo
