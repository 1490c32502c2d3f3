// [SECTION] listeners  [SECTION] start-up and sign-in  [SECTION] account link and switch
#include "identity/IdentityManager.h"

#include "backend/ApiData.h"
#include "backend/TilvoUser.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/scene/Scene.h"
#include "engine/serialization/Json.h"
#include "persistence/SaveManager.h"
#include "persistence/SocialData.h"
#include "ui/ScreenManager.h"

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

// The texts that differ by service.
struct Texts {
    const char* account;      // "Facebook", "Google", "Apple"
    const char* existsCode;   // the backend's "already bound elsewhere"
    const char* mergeWorked;  // logged after a successful switch
};
constexpr Texts FacebookTexts{"Facebook", "FBLINK-EEXISTS", "YAY FB Link/Merge worked!!"};
constexpr Texts GoogleTexts{"Google", "GLINK-EEXISTS", "YAY Google Link/Merge worked!!"};
constexpr Texts AppleTexts{"Apple", "ALINK-EEXISTS", "YAY Apple Link/Merge worked!!"};
}  // namespace

IdentityManager::IdentityManager()
    : fbIdentity(std::make_unique<tilvo::FBIdentity>()),
      googleIdentity(std::make_unique<tilvo::GoogleIdentity>()),
      appleIdentity(std::make_unique<tilvo::AppleIdentity>()) {}

IdentityManager::~IdentityManager() = default;

// ---------------------------------------------------------------- [SECTION] listeners
void IdentityManager::AddFBListener(FBListener* listener) { Add(fbListeners, listener); }
void IdentityManager::RemoveFBListener(FBListener* listener) { Remove(fbListeners, listener); }
void IdentityManager::AddGoogleListener(GoogleListener* listener) { Add(googleListeners, listener); }
void IdentityManager::RemoveGoogleListener(GoogleListener* listener) { Remove(googleListeners, listener); }
void IdentityManager::AddAppleListener(AppleListener* listener) { Add(appleListeners, listener); }
void IdentityManager::RemoveAppleListener(AppleListener* listener) { Remove(appleListeners, listener); }

bool IdentityManager::IsFBLinked() const { return Social() && Social()->FBLinked; }
bool IdentityManager::IsGoogleLinked() const { return Social() && Social()->GLinked; }
bool IdentityManager::IsAppleLinked() const { return Social() && Social()->AppleLinked; }

void IdentityManager::NotifyFBLinkDone(bool error) {
    Tell(fbListeners, [error](FBListener& l) { l.OnFBLinkDone(error); });
}
void IdentityManager::NotifyGoogleLinkDone(bool error) {
    Tell(googleListeners, [error](GoogleListener& l) { l.OnGoogleLinkDone(error); });
}
void IdentityManager::NotifyAppleLinkDone(bool error) {
    Tell(appleListeners, [error](AppleListener& l) { l.OnAppleLinkDone(error); });
}

// ---------------------------------------------------------------- [SECTION] start-up and sign-in
void IdentityManager::Start() {
    if (ScreenManager* screens = GetScene().FindObjectOfType<ScreenManager>(true)) screenManager = screens->GetHandleAs<ScreenManager>();
}

void IdentityManager::OnApplicationFocus(bool hasFocus) {
    if (fbIdentity) fbIdentity->AppFocus(hasFocus);
}

void IdentityManager::Update() {
    fbIdentity->Tick();
    googleIdentity->Tick();
    appleIdentity->Tick();
}

void IdentityManager::Init() {
    const SocialData* social = Social();
    Log::Info("FB Linked? {0}", social && social->FBLinked);
    Log::Info("Apple Linked? {0}", social && social->AppleLinked);
    Log::Info("Google Linked? {0}", social && social->GLinked);
    const auto self = GetHandleAs<IdentityManager>();
    fbIdentity->Init([self](bool error) {
        if (IdentityManager* manager = self.Get()) Tell(manager->fbListeners, [error](FBListener& l) { l.OnFBInitDone(error); });
    });
    if (engine::Platform::IsAndroid()) {
        googleIdentity->Init([self](bool error) {
            if (IdentityManager* manager = self.Get())
                Tell(manager->googleListeners, [error](GoogleListener& l) { l.OnGoogleInitDone(error); });
        });
    } else if (engine::Platform::IsIOS()) {
        appleIdentity->Init([self](bool error) {
            if (IdentityManager* manager = self.Get())
                Tell(manager->appleListeners, [error](AppleListener& l) { l.OnAppleInitDone(error); });
        });
    }
}

void IdentityManager::LoginFB() {
    Tell(fbListeners, [](FBListener& l) { l.OnFBLoginStart(); });
    const auto self = GetHandleAs<IdentityManager>();
    fbIdentity->Login([self](bool error) {
        if (IdentityManager* manager = self.Get()) Tell(manager->fbListeners, [error](FBListener& l) { l.OnFBLoginDone(error); });
    });
}

void IdentityManager::LoginGoogle() {
    Tell(googleListeners, [](GoogleListener& l) { l.OnGoogleLoginStart(); });
    const auto self = GetHandleAs<IdentityManager>();
    googleIdentity->Login([self](bool error) {
        if (IdentityManager* manager = self.Get())
            Tell(manager->googleListeners, [error](GoogleListener& l) { l.OnGoogleLoginDone(error); });
    });
}

void IdentityManager::LoginApple() {
    Tell(appleListeners, [](AppleListener& l) { l.OnAppleLoginStart(); });
    const auto self = GetHandleAs<IdentityManager>();
    appleIdentity->Login([self](bool error) {
        if (IdentityManager* manager = self.Get())
            Tell(manager->appleListeners, [error](AppleListener& l) { l.OnAppleLoginDone(error); });
    });
}

// ---------------------------------------------------------------- [SECTION] account link and switch
namespace {
const Texts& TextsOf(int service) {
    static constexpr const Texts* all[] = {&FacebookTexts, &GoogleTexts, &AppleTexts};
    return *all[service];
}
}  // namespace

TilvoIdentity& IdentityManager::Identity(Service service) const {
    switch (service) {
        case Service::Google: return *googleIdentity;
        case Service::Apple: return *appleIdentity;
        case Service::Facebook: break;
    }
    return *fbIdentity;
}

void IdentityManager::FBLink() {
    Tell(fbListeners, [](FBListener& l) { l.OnFBLinkStart(); });
    SendLink(Service::Facebook, false);
}
void IdentityManager::GoogleLink() { SendLink(Service::Google, false); }
void IdentityManager::AppleLink() { SendLink(Service::Apple, false); }

void IdentityManager::SendLink(Service service, bool merge) {
    const TilvoIdentity& identity = Identity(service);
    const auto self = GetHandleAs<IdentityManager>();
    RequestCallback cb = [self, service, merge](bool error, const std::string& text) {
        IdentityManager* manager = self.Get();
        if (!manager) return;
        if (merge) {
            manager->MergeReply(service, error, text);
        } else {
            manager->LinkReply(service, error, text);
        }
    };
    TilvoUser& user = TilvoUser::Current();
    switch (service) {
        case Service::Facebook:
            user.FBLink(identity.Id(), identity.Token(), identity.AuthCode(), identity.FullName(), identity.PictureUrl(), merge, std::move(cb));
            break;
        case Service::Google:
            user.GoogleLink(identity.Id(), identity.Token(), identity.AuthCode(), identity.FullName(), identity.PictureUrl(), merge,
                            std::move(cb));
            break;
        case Service::Apple:
            user.AppleLink(identity.Id(), identity.Token(), identity.AuthCode(), identity.FullName(), merge, std::move(cb));
            break;
    }
}

void IdentityManager::LinkReply(Service service, bool error, const std::string& text) {
    const Texts& texts = TextsOf(static_cast<int>(service));
    if (error) {
        MessageBox("ERROR", std::string("Failed to link to your ") + texts.account + " Account\nPlease try again later.");
        NotifyLinkDone(service, true);
        return;
    }
    const auto reply = engine::FromJson<ApiData::GenericResponse>(text);
    if (!reply) return;  // not JSON text: nothing more to do with it
    const ApiData::GenericResponse& response = *reply.Value();
    if (response.IsError() && response.code == texts.existsCode) {
        ScreenManager* screens = screenManager.Get();
        if (!screens) return;
        const auto self = GetHandleAs<IdentityManager>();
        screens->PushYesNoDialog("Account Merge",
                                 std::string("This ") + texts.account +
                                     " account is already linked to an existing tilvo account.\nWould you like to switch to that account?",
                                 [self, service](int button) {
                                     if (IdentityManager* manager = self.Get()) manager->MergeAnswer(service, button);
                                 });
        return;
    }
    if (response.IsError()) {
        MessageBox("ERROR", std::string("Failed to link to your ") + texts.account + " Account\nCode: " + response.code);
        NotifyLinkDone(service, true);
        return;
    }
    if (service == Service::Facebook) NotifyLinkDone(service, false);
}

void IdentityManager::MergeAnswer(Service service, int button) {
    if (button != 0) {
        if (service == Service::Facebook) NotifyLinkDone(service, true);
        return;
    }
    Log::Info("User chose MERGE");
    SendLink(service, true);
}

void IdentityManager::MergeReply(Service service, bool error, const std::string& text) {
    if (error) {
        MessageBox("ERROR", "Failed to link with existing account\nPlease try again later.");
        NotifyLinkDone(service, true);
        return;
    }
    const auto reply = engine::FromJson<ApiData::AccountLinkResponse>(text);
    if (!reply) return;
    const ApiData::AccountLinkResponse& response = *reply.Value();
    if (response.IsError()) {
        MessageBox("ERROR", "Failed to link with existing account\nCode: " + response.code);
        NotifyLinkDone(service, true);
        return;
    }
    // Adopting an account without its id or password would leave the device signed in to none.
    if (response.localId.empty() || response.password.empty()) {
        Log::Error("The switch reply names no account; the device keeps its own");
        MessageBox("ERROR", "Failed to link with existing account\nPlease try again later.");
        NotifyLinkDone(service, true);
        return;
    }
    Log::InfoText(TextsOf(static_cast<int>(service)).mergeWorked);
    Log::InfoText("New User LocalId: " + engine::MaskLocalId(response.localId));
    if (!TilvoUser::Current().UpdateUser(response.localId, response.password, response.saveData)) {
        MessageBox("ERROR", "Failed to link with existing account\nPlease try again later.");
        NotifyLinkDone(service, true);
        return;
    }
    MessageBox("Success!", "Successfully linked to your existing account!");
    NotifyLinkDone(service, false);
}

void IdentityManager::NotifyLinkDone(Service service, bool error) {
    switch (service) {
        case Service::Facebook: NotifyFBLinkDone(error); break;
        case Service::Google: NotifyGoogleLinkDone(error); break;
        case Service::Apple: NotifyAppleLinkDone(error); break;
    }
}

void IdentityManager::MessageBox(const std::string& title, const std::string& message) {
    if (ScreenManager* screens = screenManager.Get()) screens->PushMessageBox(title, message, nullptr);
}

}  // namespace tilvo
