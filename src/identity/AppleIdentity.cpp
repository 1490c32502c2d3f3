/*
 * Runs one Apple sign-in at a time and keeps its result for the getters. Init must come first, as
 * it obtains the client; Login then starts a request, and Tick has to keep running because the
 * client delivers its answer from there. The answer ends in LoginSuccess or LoginError, which
 * report through the stored callback, where true means failure.
 */
#include "identity/AppleIdentity.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "identity/SignInClients.h"
#include "ui/ScreenManager.h"

namespace tilvo {

using engine::Log;

AppleIdentity::AppleIdentity() = default;
AppleIdentity::~AppleIdentity() = default;

bool AppleIdentity::Init(Callback cb) {
    engine::Scene* scene = engine::Scene::Active();
    if (ScreenManager* screens = scene ? scene->FindObjectOfType<ScreenManager>(true) : nullptr)
        screenManager = screens->GetHandleAs<ScreenManager>();
    initCB = std::move(cb);
    // A repeated Init keeps the client it already has, so a request under way is not lost.
    if (!appleAuthManager && SignInClients::Current().Apple) appleAuthManager = SignInClients::Current().Apple();
    if (!appleAuthManager) {
        if (initCB) initCB(true);
        return false;
    }
    if (initCB) initCB(false);
    return true;
}

void AppleIdentity::Tick() {
    if (appleAuthManager) appleAuthManager->Update();
}

bool AppleIdentity::SilentLogin(Callback cb) {
    Log::Info("Apple Identity Silent Login...");
    // Nothing is restored from an earlier run, so this reports failure and the player has to go
    // through Login.
    isLogged = false;
    if (cb) cb(true);
    return true;
}

bool AppleIdentity::Login(Callback cb) {
    loginCB = std::move(cb);
    Log::Info("Apple Identity Login...");
    isLogged = false;
    Log::Info("APPLEID Logging in...");
    if (!appleAuthManager) {
        LoginError("NotSupported");
        return false;
    }
    // The client may answer after this object is gone; the handle then gives null and the answer
    // is dropped.
    const engine::Handle<AppleIdentity> self(this, _life);
    appleAuthManager->LoginWithAppleId(
        true,
        [self](const AppleSignIn::Credential& credential) {
            if (AppleIdentity* identity = self.Get()) identity->LoginSuccess(credential);
        },
        [self](const std::string& errorCodeName) {
            if (AppleIdentity* identity = self.Get()) identity->LoginError(errorCodeName);
        });
    return false;
}

void AppleIdentity::LoginSuccess(const AppleSignIn::Credential& credential) {
    Log::Info("APPLEID Login Callback");
    if (!credential.IsAppleIdCredential) {
        if (loginCB) loginCB(true);
        return;
    }
    _id = credential.User;
    Log::InfoText("APPLEID UserID: " + _id);
    // A missing name leaves _fullName untouched, so a later sign-in does not blank it.
    if (credential.Name) {
        _fullName = credential.Name->GivenName + " " + credential.Name->FamilyName;
        Log::InfoText("APPLEID Name: " + _fullName);
    } else {
        Log::Info("APPLEID Name NOT available; skipping...");
    }
    _token.assign(credential.IdentityToken.begin(), credential.IdentityToken.end());
    Log::InfoText("APPLEID Token: " + engine::MaskSecret(_token));
    _authCode.assign(credential.AuthorizationCode.begin(), credential.AuthorizationCode.end());
    Log::InfoText("APPLEID AUTHCODE: " + engine::MaskSecret(_authCode));
    // Set after the fields and before the callback, which can therefore read a complete, signed-in
    // identity.
    isLogged = true;
    if (loginCB) loginCB(false);
}

void AppleIdentity::LoginError(const std::string& errorCodeName) {
    Log::ErrorText("APPLEID ERROR " + errorCodeName);
    if (ScreenManager* screens = screenManager.Get())
        screens->PushMessageBox("ERROR", "Unable to Link to Apple.\n" + errorCodeName + "\nPlease try again.", nullptr);
    if (loginCB) loginCB(true);
}

}  // namespace tilvo
