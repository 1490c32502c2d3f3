/*
 * Signs the player in with Google through a client library and keeps the resulting id, token, name
 * and picture for the account link. Login starts the library, whose callback does no more than
 * drop the result into a mutex-guarded mailbox; Tick collects it, and OnAuthenticationFinished
 * records the outcome and runs the login callback. Init has to come first, as it fills in the
 * client id that Login passes on and finds the screen manager used for error boxes.
 */
#include "identity/GoogleIdentity.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "identity/IdentitySettings.h"
#include "identity/SignInClients.h"
#include "ui/ScreenManager.h"

namespace tilvo {

using engine::Log;
using Status = GoogleSignIn::Result::Status;

GoogleIdentity::GoogleIdentity() : webClientId(IdentitySettings::Current().GoogleWebClientId) {}
GoogleIdentity::~GoogleIdentity() = default;

bool GoogleIdentity::Init(Callback cb) {
    engine::Scene* scene = engine::Scene::Active();
    if (ScreenManager* screens = scene ? scene->FindObjectOfType<ScreenManager>(true) : nullptr)
        screenManager = screens->GetHandleAs<ScreenManager>();
    initCB = std::move(cb);
    configuration = GoogleSignIn::Configuration{webClientId, true, false};
    if (initCB) initCB(false);
    return true;
}

// Reports an error every time without asking the library, so the player stays signed out until
// Login succeeds.
bool GoogleIdentity::SilentLogin(Callback cb) {
    Log::Info("GOOG Identity Silent Login...");
    isLogged = false;
    if (cb) cb(true);
    return true;
}

bool GoogleIdentity::Login(Callback cb) {
    loginCB = std::move(cb);
    Log::Info("GOOG Identity Login...");
    isLogged = false;
    configuration.UseGameSignIn = false;
    configuration.RequestIdToken = true;
    // The library is created on the first Login and reused after that. Both the factory and what
    // it returns may be null; either way the default Result below, whose status is Failed, takes
    // the normal failure path, and the callback runs before Login returns.
    if (!_library && SignInClients::Current().Google) _library = SignInClients::Current().Google();
    if (!_library) {
        GoogleSignIn::Result none;
        none.FailureText = "Google Sign-In is not available on this device";
        OnAuthenticationFinished(none);
        return true;
    }
    _library->SetConfiguration(configuration);
    // The weak reference lets a result that arrives after this identity is destroyed be dropped,
    // since lock() then yields null.
    _library->SignIn([mailbox = std::weak_ptr<Mailbox>(_mailbox)](GoogleSignIn::Result result) {
        if (const auto box = mailbox.lock()) {
            std::lock_guard lock(box->mutex);
            box->result = std::move(result);
        }
    });
    return true;
}

void GoogleIdentity::Tick() {
    // The lock covers just the swap; held during the callback, it would block the library's thread
    // for as long as the listeners took. Emptying the slot delivers each result once.
    std::optional<GoogleSignIn::Result> result;
    {
        std::lock_guard lock(_mailbox->mutex);
        result = std::exchange(_mailbox->result, std::nullopt);
    }
    if (result) OnAuthenticationFinished(*result);
}

void GoogleIdentity::OnAuthenticationFinished(const GoogleSignIn::Result& result) {
    Log::Info("OnAuthenticationFinished");
    if (result.status == Status::Failed) {
        std::string detail;
        // Only the first inner failure reaches the player; without one, FailureText fills the
        // middle line of the box.
        if (!result.InnerFailures.empty()) {
            const GoogleSignIn::Failure& first = result.InnerFailures.front();
            Log::InfoText("Got Error: " + first.StatusName + " - " + first.Message);
            detail = first.StatusName + " - " + first.Message;
        } else {
            Log::InfoText("Got Unexpected Exception?!? " + result.FailureText);
            detail = result.FailureText;
        }
        ShowError("Unable to Link to Google.\n" + detail + "\nPlease try again.");
        if (loginCB) loginCB(true);
        return;
    }
    if (result.status == Status::Cancelled) {
        Log::Info("Canceled");
        ShowError("Unable to Link to Google.\nPlease try again.");
        if (loginCB) loginCB(true);
        return;
    }
    Log::Info("Auth Succeeded!");
    _id = result.UserId;
    Log::InfoText("UserId: " + _id);
    _idToken = result.IdToken;
    Log::InfoText("IdToken: " + engine::MaskSecret(_idToken));
    _fullName = result.DisplayName;
    Log::InfoText("Name: " + _fullName);
    if (!result.ImageUrl.empty()) {
        _pictureUrl = result.ImageUrl;
        Log::InfoText("Picture: " + _pictureUrl);
    }
    Log::InfoText("AuthCode: " + engine::MaskSecret(result.AuthCode));
    Log::InfoText("Welcome: " + _fullName + "!");
    isLogged = true;
    if (loginCB) loginCB(false);
}

void GoogleIdentity::ShowError(const std::string& message) {
    if (ScreenManager* screens = screenManager.Get()) screens->PushMessageBox("ERROR", message, nullptr);
}

}  // namespace tilvo
