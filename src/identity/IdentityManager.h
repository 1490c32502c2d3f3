// The social identities (Facebook everywhere, Google on Android, Apple on iOS): their listeners,
// start-up, sign-in and account link. Listeners are told about every step in the order they
// registered; they stay registered for the life of the scene.
#pragma once

#include "engine/scene/Component.h"
#include "identity/AppleListener.h"
#include "identity/FBListener.h"
#include "identity/GoogleListener.h"

#include <vector>

namespace tilvo {

class IdentityManager : public engine::Component {
public:
    std::vector<FBListener*> fbListeners;
    std::vector<GoogleListener*> googleListeners;
    std::vector<AppleListener*> appleListeners;

    void Init();

    void AddFBListener(FBListener* listener);
    void RemoveFBListener(FBListener* listener);
    void AddGoogleListener(GoogleListener* listener);
    void RemoveGoogleListener(GoogleListener* listener);
    void AddAppleListener(AppleListener* listener);
    void RemoveAppleListener(AppleListener* listener);

    bool IsFBLinked() const;  // the social record's linked flags
    bool IsGoogleLinked() const;
    bool IsAppleLinked() const;
    bool IsFBLoggedIn() const { return false; }  // no sign-in service on this build yet
    bool IsGoogleLoggedIn() const { return false; }
    bool IsAppleLoggedIn() const { return false; }

    // Sign-in: LoginStart, then LoginDone to every listener of the service.
    void LoginFB();
    void LoginGoogle();
    void LoginApple();
    void FBLink();
    void GoogleLink();
    void AppleLink();

    void NotifyFBLinkDone(bool error);
    void NotifyGoogleLinkDone(bool error);
    void NotifyAppleLinkDone(bool error);
};

}  // namespace tilvo
