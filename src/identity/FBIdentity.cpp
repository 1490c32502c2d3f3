/*
 * Connects the game's identity interface to a FacebookLogin library made by SignInClients. Init
 * obtains and starts the library; Login runs through LoginResult and a Graph request to
 * ProfileCallback, which fills in the name and picture and reports the end. The callbacks kept by
 * Init and Login get true for a failure. Tick has to be called regularly, since it drives the
 * library.
 */
#include "identity/FBIdentity.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "identity/IdentitySettings.h"
#include "identity/SignInClients.h"
#include "ui/ScreenManager.h"

namespace tilvo {

using engine::Log;

namespace {
// Gives an empty handle without an active scene or a screen manager in it; ShowError then shows
// nothing.
engine::Handle<ScreenManager> FindScreenManager() {
    engine::Scene* scene = engine::Scene::Active();
    ScreenManager* screens = scene ? scene->FindObjectOfType<ScreenManager>(true) : nullptr;
    return screens ? screens->GetHandleAs<ScreenManager>() : engine::Handle<ScreenManager>();
}
}  // namespace

FBIdentity::FBIdentity() = default;
FBIdentity::~FBIdentity() = default;

// Read from the copy LoginResult takes, not from the library, so it can be empty while IsLoggedIn
// is already true.
std::string FBIdentity::Id() const { return _accessToken ? _accessToken->UserId : ""; }
std::string FBIdentity::Token() const { return _accessToken ? _accessToken->TokenString : ""; }

// Asks the library each time, so a token that expires during play is noticed.
bool FBIdentity::IsLoggedIn() const { return _library && _library->IsInitialized() && _library->IsLoggedIn(); }

void FBIdentity::Tick() {
    if (_library) _library->Tick();
}

// Focus changes before the library is initialised are dropped; InitComplete activates it itself.
void FBIdentity::AppFocus(bool hasFocus) {
    if (!_library || !_library->IsInitialized()) return;
    if (hasFocus) {
        _library->ActivateApp();
    } else {
        _library->DeactivateApp();
    }
}

bool FBIdentity::Init(Callback cb) {
    screenManager = FindScreenManager();
    initCB = std::move(cb);
    // Made once and kept over later calls. With no factory set it stays null, and InitComplete
    // reports the failure.
    if (!_library && SignInClients::Current().Facebook) _library = SignInClients::Current().Facebook();
    if (_library && _library->IsInitialized()) {
        Log::Info("FB already initialized;");
        _library->ActivateApp();
        return true;
    }
    Log::Info("Initializing FB SDK...");
    if (!_library) {
        InitComplete();
        return true;
    }
    // The library may finish after this identity is destroyed; the handle then yields null and the
    // result is ignored.
    const engine::Handle<FBIdentity> self(this, _life);
    _library->Init(
        [self] {
            if (FBIdentity* identity = self.Get()) identity->InitComplete();
        },
        [](bool) {});
    return true;
}

void FBIdentity::InitComplete() {
    if (_library && _library->IsInitialized()) {
        Log::Info("FB Initialization done");
        _library->ActivateApp();
        Log::InfoText(std::string("FB LOGGED AT START? ") + (IsLoggedIn() ? "True" : "False"));
        if (initCB) initCB(false);
    } else {
        Log::Error("Failed to Initialize the Facebook SDK");
        if (initCB) initCB(true);
    }
}

// Answers at once from what the library already holds, without opening a sign-in page.
bool FBIdentity::SilentLogin(Callback cb) {
    Log::Info("FB Identity Silent Login...");
    if (cb) cb(IsLoggedIn());
    return true;
}

bool FBIdentity::Login(Callback cb) {
    loginCB = std::move(cb);
    Log::Info("FB Link initiatiting...");
    // Without a library IsLoggedIn is false, so LoginResult takes its failure path and the caller
    // still gets an answer.
    if (!_library) {
        LoginResult();
        return true;
    }
    const engine::Handle<FBIdentity> self(this, _life);
    _library->LogInWithReadPermissions({"public_profile"}, [self] {
        if (FBIdentity* identity = self.Get()) identity->LoginResult();
    });
    return true;
}

// The library reports no outcome, so a cancelled, refused or timed-out login is recognised only by
// IsLoggedIn being false.
void FBIdentity::LoginResult() {
    if (!IsLoggedIn()) {
        Log::Info("User cancelled login");
        ShowError("Unable to Link to Facebook. Please try again.");
        if (loginCB) loginCB(true);
        return;
    }
    // Copied, because the library's pointer does not outlive its own token.
    _accessToken = *_library->CurrentAccessToken();
    Log::InfoText("FB USERID " + Id());
    Log::InfoText("FB Access Token " + engine::MaskSecret(_accessToken->TokenString));
    for (const std::string& permission : _accessToken->Permissions) Log::InfoText("FB Permission " + permission);
    const engine::Handle<FBIdentity> self(this, _life);
    // The login is reported only when the name has arrived, so `loginCB` waits for
    // ProfileCallback.
    _library->GraphGet("me?fields=name", [self](const FacebookLogin::GraphResult& result) {
        if (FBIdentity* identity = self.Get()) identity->ProfileCallback(result);
    });
}

// A failed name request fails the login for the caller, although the token was obtained. A reply
// without a name does not: the full name is then empty.
void FBIdentity::ProfileCallback(const FacebookLogin::GraphResult& result) {
    Log::Info("FB ProfileCallback");
    if (!result.Error.empty()) {
        Log::ErrorText("FB Error getting name: " + result.Error + "; Login Aborted!");
        if (loginCB) loginCB(true);
        return;
    }
    std::string name;
    for (const auto& [key, value] : result.ResultDictionary) {
        Log::InfoText("Result key " + key + " = " + (engine::IsCredentialKey(key) ? engine::MaskSecret(value) : value));
        if (key == "name") name = value;
    }
    _fullName = name;
    Log::InfoText("FB Username: " + _fullName);
    // Only the address is put together here, from the Graph base and the user id; nothing is
    // downloaded.
    _pictureUrl = IdentitySettings::Current().FacebookGraphUrl + "/" + Id() + "/picture?type=normal";
    if (loginCB) loginCB(false);
}

void FBIdentity::ShowError(const std::string& message) {
    if (ScreenManager* screens = screenManager.Get()) screens->PushMessageBox("ERROR", message, nullptr);
}

}  // namespace tilvo
