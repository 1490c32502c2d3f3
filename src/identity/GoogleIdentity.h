// Google Sign-In (Android): the Google user id, the ID token, the display name and the profile
// image. Signed in only through Login in this run. The library finishes on a thread of its own;
// its result waits for the next Tick(), on the main thread, before anything reads it.
#pragma once

#include "engine/scene/Handle.h"
#include "identity/GoogleSignIn.h"
#include "identity/TilvoIdentity.h"

#include <memory>
#include <mutex>
#include <optional>

namespace tilvo {

class ScreenManager;

class GoogleIdentity : public TilvoIdentity {
public:
    GoogleIdentity();
    ~GoogleIdentity() override;

    std::string Id() const override { return _id; }
    std::string Token() const override { return _idToken; }
    std::string AuthCode() const override { return ""; }
    std::string FullName() const override { return _fullName; }
    std::string PictureUrl() const override { return _pictureUrl; }

    bool Init(Callback cb) override;
    bool IsLoggedIn() const override { return isLogged; }
    bool SilentLogin(Callback cb) override;
    bool Login(Callback cb) override;
    bool Logout(Callback) override { return false; }
    void Tick() override;  // delivers a finished sign-in

private:
    void OnAuthenticationFinished(const GoogleSignIn::Result& result);
    void ShowError(const std::string& message);

    std::string _idToken;
    std::string _id;
    std::string _fullName;
    std::string _pictureUrl;
    const std::string webClientId;  // never logged
    GoogleSignIn::Configuration configuration;
    engine::Handle<ScreenManager> screenManager;
    Callback initCB;
    Callback loginCB;
    bool isLogged = false;
    std::unique_ptr<GoogleSignIn> _library;
    // The hand-over from the library's thread; shared so a late result finds it even after this identity is gone.
    struct Mailbox {
        std::mutex mutex;
        std::optional<GoogleSignIn::Result> result;
    };
    std::shared_ptr<Mailbox> _mailbox = std::make_shared<Mailbox>();
};

}  // namespace tilvo
