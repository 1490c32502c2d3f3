#include "identity/IdentityManager.h"

#include "engine/core/Log.h"
#include "persistence/SaveManager.h"
#include "persistence/SocialData.h"

#include <algorithm>

namespace tilvo {

using engine::Log;

namespace {
template <class Listener>
void Add(std::vector<Listener*>& list, Listener* listener) {
    if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

template <class Listener>
void Remove(std::vector<Listener*>& list, Listener* listener) {
    std::erase(list, listener);
}

// A copy: a listener may register or leave while it is told.
template <class Listener, class Call>
void Tell(const std::vector<Listener*>& list, Call call) {
    const std::vector<Listener*> snapshot = list;
    for (Listener* listener : snapshot) call(*listener);
}

const SocialData* Social() { return SaveManager::Current().GetRemoteData().Social.get(); }
}  // namespace

void IdentityManager::Init() {
    const SocialData* social = Social();
    Log::Info("FB Linked? {0}", social && social->FBLinked);
    Log::Info("Apple Linked? {0}", social && social->AppleLinked);
    Log::Info("Google Linked? {0}", social && social->GLinked);
}

void IdentityManager::AddFBListener(FBListener* listener) { Add(fbListeners, listener); }
void IdentityManager::RemoveFBListener(FBListener* listener) { Remove(fbListeners, listener); }
void IdentityManager::AddGoogleListener(GoogleListener* listener) { Add(googleListeners, listener); }
void IdentityManager::RemoveGoogleListener(GoogleListener* listener) { Remove(googleListeners, listener); }
void IdentityManager::AddAppleListener(AppleListener* listener) { Add(appleListeners, listener); }
void IdentityManager::RemoveAppleListener(AppleListener* listener) { Remove(appleListeners, listener); }

bool IdentityManager::IsFBLinked() const { return Social() && Social()->FBLinked; }
bool IdentityManager::IsGoogleLinked() const { return Social() && Social()->GLinked; }
bool IdentityManager::IsAppleLinked() const { return Social() && Social()->AppleLinked; }

// Without a sign-in service every attempt fails at once, so buttons and listeners see the same
// steps a refused sign-in gives them.
void IdentityManager::LoginFB() {
    Tell(fbListeners, [](FBListener& l) { l.OnFBLoginStart(); });
    Log::Warning("FB sign-in is not available in this build");
    Tell(fbListeners, [](FBListener& l) { l.OnFBLoginDone(true); });
}

void IdentityManager::LoginGoogle() {
    Tell(googleListeners, [](GoogleListener& l) { l.OnGoogleLoginStart(); });
    Log::Warning("GOOG sign-in is not available in this build");
    Tell(googleListeners, [](GoogleListener& l) { l.OnGoogleLoginDone(true); });
}

void IdentityManager::LoginApple() {
    Tell(appleListeners, [](AppleListener& l) { l.OnAppleLoginStart(); });
    Log::Warning("APPLEID sign-in is not available in this build");
    Tell(appleListeners, [](AppleListener& l) { l.OnAppleLoginDone(true); });
}

void IdentityManager::FBLink() { Log::Warning("FB account link is not available in this build"); }
void IdentityManager::GoogleLink() { Log::Warning("GOOG account link is not available in this build"); }
void IdentityManager::AppleLink() { Log::Warning("APPLEID account link is not available in this build"); }

void IdentityManager::NotifyFBLinkDone(bool error) {
    Tell(fbListeners, [error](FBListener& l) { l.OnFBLinkDone(error); });
}
void IdentityManager::NotifyGoogleLinkDone(bool error) {
    Tell(googleListeners, [error](GoogleListener& l) { l.OnGoogleLinkDone(error); });
}
void IdentityManager::NotifyAppleLinkDone(bool error) {
    Tell(appleListeners, [error](AppleListener& l) { l.OnAppleLinkDone(error); });
}

}  // namespace tilvo
