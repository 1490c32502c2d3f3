// Facebook Login and the Graph API: the access token's user id and text, the profile's name and
// the Graph profile picture. Its signed-in state is the library's own, which outlives the run.
#pragma once

#include "engine/scene/Handle.h"
#include "identity/FacebookLogin.h"
#include "identity/TilvoIdentity.h"

#include <memory>
#include <optional>

namespace tilvo {

class ScreenManager;

class FBIdentity : public TilvoIdentity {
public:
    FBIdentity();
    ~FBIdentity() override;

    std::string Id() const override;
    std::string Token() const override;
    std::string AuthCode() const override { return ""; }
    std::string FullName() const override { return _fullName; }
    std::string PictureUrl() const override { return _pictureUrl; }

    bool Init(Callback cb) override;
    bool IsLoggedIn() const override;  // the library is initialised and logged in
    bool SilentLogin(Callback cb) override;
    bool Login(Callback cb) override;
    bool Logout(Callback) override { return false; }
    void Tick() override;  // the library's own tick
    void AppFocus(bool hasFocus);  // the game came to the front (ActivateApp) or left it: the library is told

private:
    void InitComplete();
    void LoginResult();
    void ProfileCallback(const FacebookLogin::GraphResult& result);
    void ShowError(const std::string& message);

    std::optional<FacebookLogin::AccessToken> _accessToken;
    std::string _fullName;
    std::string _pictureUrl;
    engine::Handle<ScreenManager> screenManager;
    Callback initCB;
    Callback loginCB;
    std::unique_ptr<FacebookLogin> _library;
    engine::LifeToken _life = engine::MakeLifeToken();
};

}  // namespace tilvo
