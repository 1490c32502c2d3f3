// The social identities (Facebook everywhere, Google on Android, Apple on iOS): their listeners,
// start-up, sign-in and account link. Listeners are told about every step in the order they
// registered; they stay registered for the life of the scene. Once the game has recorded a
// sign-in, the link binds the identity to the backend account; an identity already bound to
// another account is offered as a switch ("Account Merge"), carried out through UpdateUser.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "identity/AppleIdentity.h"
#include "identity/AppleListener.h"
#include "identity/FBIdentity.h"
#include "identity/FBListener.h"
#include "identity/GoogleIdentity.h"
#include "identity/GoogleListener.h"
#include "identity/SignInService.h"

#include <memory>
#include <string>
#include <vector>

namespace tilvo {

class ScreenManager;

class IdentityManager : public engine::Component {
public:
    IdentityManager();
    ~IdentityManager() override;

    std::unique_ptr<tilvo::FBIdentity> fbIdentity;
    std::vector<FBListener*> fbListeners;
    std::unique_ptr<tilvo::GoogleIdentity> googleIdentity;
    std::vector<GoogleListener*> googleListeners;
    std::unique_ptr<tilvo::AppleIdentity> appleIdentity;
    std::vector<AppleListener*> appleListeners;
    engine::Handle<ScreenManager> screenManager;  // found in the scene at start

    tilvo::FBIdentity& FBIdentity() const { return *fbIdentity; }
    tilvo::GoogleIdentity& GIdentity() const { return *googleIdentity; }
    tilvo::AppleIdentity& AIdentity() const { return *appleIdentity; }

    void Init();

    void AddFBListener(FBListener* listener);
    void RemoveFBListener(FBListener* listener);
    void AddGoogleListener(GoogleListener* listener);
    void RemoveGoogleListener(GoogleListener* listener);
    void AddAppleListener(AppleListener* listener);
    void RemoveAppleListener(AppleListener* listener);

    // The services alike: the identity, the social record's linked flag, the signed-in state.
    TilvoIdentity& Identity(SignInService service) const;
    bool IsLinked(SignInService service) const;
    bool IsLoggedIn(SignInService service) const;
    void Login(SignInService service);  // LoginStart, then LoginDone to every listener of the service
    void Link(SignInService service);   // binds the signed-in identity to the backend account
    void NotifyLinkDone(SignInService service, bool error);
    struct Step;       // a step that reports an outcome (init, login, link done) in each listener interface
    struct StartStep;  // a step that begins (login, link start)

    bool IsFBLinked() const;  // the social record's linked flags
    bool IsGoogleLinked() const;
    bool IsAppleLinked() const;
    bool IsFBLoggedIn() const { return fbIdentity->IsLoggedIn(); }
    bool IsGoogleLoggedIn() const { return googleIdentity->IsLoggedIn(); }
    bool IsAppleLoggedIn() const { return appleIdentity->IsLoggedIn(); }

    // Sign-in: LoginStart, then LoginDone to every listener of the service.
    void LoginFB();
    void LoginGoogle();
    void LoginApple();
    void LogoutFB() { fbIdentity->Logout(nullptr); }
    void LogoutGoogle() { googleIdentity->Logout(nullptr); }
    void LogoutApple() { appleIdentity->Logout(nullptr); }
    // Binds the signed-in identity to the backend account (Facebook: LinkStart first).
    void FBLink();
    void GoogleLink();
    void AppleLink();

    void NotifyFBLinkDone(bool error);
    void NotifyGoogleLinkDone(bool error);
    void NotifyAppleLinkDone(bool error);

protected:
    void Start() override;
    void Update() override;  // the identities' ticks: their services' results reach the main thread here
    void OnApplicationFocus(bool hasFocus) override;  // the game active again: Facebook hears of it

private:
    void Notify(SignInService service, const Step& step, bool error) const;
    void Notify(SignInService service, const StartStep& step) const;
    void InitService(SignInService service);
    void SendLink(SignInService service, bool merge);
    void LinkReply(SignInService service, bool error, const std::string& text);
    void MergeAnswer(SignInService service, int button);
    void MergeReply(SignInService service, bool error, const std::string& text);
    void MessageBox(const std::string& title, const std::string& message);
};

}  // namespace tilvo
