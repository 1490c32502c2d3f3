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
// Null and an already registered listener are ignored, so registering twice still means one call
// per step and keeps the first place in the order.
template <class Listener>
void Add(std::vector<Listener*>& list, Listener* listener) {
    if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

// Drops the listener if it is there; one that was never added leaves the list as it was.
template <class Listener>
void Remove(std::vector<Listener*>& list, Listener* listener) {
    std::erase(list, listener);
}

// A copy: a listener may register or leave while it is told.
template <class Listener, class Call>
void Tell(const std::vector<Listener*>& list, Call call) {
    // The copy holds bare pointers. A listener removed by another one in the middle of a round is
    // still called in that round, so it must stay alive until the round ends; one added meanwhile
    // is first told of the next step.
    const std::vector<Listener*> snapshot = list;
    for (Listener* listener : snapshot) call(*listener);
}

// Null when the remote data holds no social record, so callers test it before use. It is looked up
// again on each call and not kept.
const SocialData* Social() { return SaveManager::Current().GetRemoteData().Social.get(); }

}  // namespace

// All three identities exist on every platform, whichever of them Init later starts. Update,
// Identity and the logged-in checks dereference them without a test and depend on this.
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

// The service's data holds a pointer to the matching flag in SocialData, which ->* applies to the
// record. Without a record the && stops first and the service counts as not linked.
bool IdentityManager::IsLinked(SignInService service) const { return Social() && Social()->*DataOf(service).linked; }
bool IdentityManager::IsLoggedIn(SignInService service) const { return Identity(service).IsLoggedIn(); }
bool IdentityManager::IsFBLinked() const { return IsLinked(SignInService::Facebook); }
bool IdentityManager::IsGoogleLinked() const { return IsLinked(SignInService::Google); }
bool IdentityManager::IsAppleLinked() const { return IsLinked(SignInService::Apple); }

// Each step of a sign-in as the call of each service's listener interface.
struct IdentityManager::Step {
    // Pointers to member functions, so that one constant names the same step in three unrelated
    // interfaces and Notify can pick the right one at run time.
    void (FBListener::*facebook)(bool);
    void (GoogleListener::*google)(bool);
    void (AppleListener::*apple)(bool);
};
struct IdentityManager::StartStep {
    void (FBListener::*facebook)();
    void (GoogleListener::*google)();
    void (AppleListener::*apple)();
};
namespace {
// The order of the initialisers must follow the fields: Facebook, Google, Apple. A new step needs
// a method in each listener interface and one more constant here.
constexpr IdentityManager::Step InitDone{&FBListener::OnFBInitDone, &GoogleListener::OnGoogleInitDone, &AppleListener::OnAppleInitDone};
constexpr IdentityManager::Step LoginDone{&FBListener::OnFBLoginDone, &GoogleListener::OnGoogleLoginDone, &AppleListener::OnAppleLoginDone};
constexpr IdentityManager::Step LinkDone{&FBListener::OnFBLinkDone, &GoogleListener::OnGoogleLinkDone, &AppleListener::OnAppleLinkDone};
constexpr IdentityManager::StartStep LoginStart{&FBListener::OnFBLoginStart, &GoogleListener::OnGoogleLoginStart, &AppleListener::OnAppleLoginStart};
constexpr IdentityManager::StartStep LinkStart{&FBListener::OnFBLinkStart, &GoogleListener::OnGoogleLinkStart, &AppleListener::OnAppleLinkStart};
}  // namespace

// The service selects both the listener list and the method pointer, so Facebook's listeners never
// hear of a Google step. The lambdas may capture by reference because Tell calls them before it
// returns.
void IdentityManager::Notify(SignInService service, const Step& step, bool error) const {
    switch (service) {
        case SignInService::Facebook: Tell(fbListeners, [&](FBListener& l) { (l.*step.facebook)(error); }); break;
        case SignInService::Google: Tell(googleListeners, [&](GoogleListener& l) { (l.*step.google)(error); }); break;
        case SignInService::Apple: Tell(appleListeners, [&](AppleListener& l) { (l.*step.apple)(error); }); break;
    }
}

void IdentityManager::Notify(SignInService service, const StartStep& step) const {
    switch (service) {
        case SignInService::Facebook: Tell(fbListeners, [&](FBListener& l) { (l.*step.facebook)(); }); break;
        case SignInService::Google: Tell(googleListeners, [&](GoogleListener& l) { (l.*step.google)(); }); break;
        case SignInService::Apple: Tell(appleListeners, [&](AppleListener& l) { (l.*step.apple)(); }); break;
    }
}

void IdentityManager::NotifyFBLinkDone(bool error) { NotifyLinkDone(SignInService::Facebook, error); }
void IdentityManager::NotifyGoogleLinkDone(bool error) { NotifyLinkDone(SignInService::Google, error); }
void IdentityManager::NotifyAppleLinkDone(bool error) { NotifyLinkDone(SignInService::Apple, error); }

// ---------------------------------------------------------------- [SECTION] start-up and sign-in
void IdentityManager::Start() {
    // With no ScreenManager in the scene the handle stays empty; message boxes are then skipped,
    // while listeners are still told of the failures.
    if (ScreenManager* screens = GetScene().FindObjectOfType<ScreenManager>(true)) screenManager = screens->GetHandleAs<ScreenManager>();
}

void IdentityManager::OnApplicationFocus(bool hasFocus) {
    if (fbIdentity) fbIdentity->AppFocus(hasFocus);
}

// Completions delivered by these ticks run the callbacks passed in by InitService and Login, so
// listeners can be called from inside this method. Without the Google tick a finished sign-in
// would stay in its mailbox.
void IdentityManager::Update() {
    fbIdentity->Tick();
    googleIdentity->Tick();
    appleIdentity->Tick();
}

// Logs the linked flags, where a missing social record reads as false, then starts the services of
// this platform. On a platform that is neither Android nor iOS only Facebook is started.
void IdentityManager::Init() {
    const SocialData* social = Social();
    Log::Info("FB Linked? {0}", social && social->FBLinked);
    Log::Info("Apple Linked? {0}", social && social->AppleLinked);
    Log::Info("Google Linked? {0}", social && social->GLinked);
    // Facebook everywhere, Google on Android, Apple on iOS.
    InitService(SignInService::Facebook);
    if (engine::Platform::IsAndroid()) {
        InitService(SignInService::Google);
    } else if (engine::Platform::IsIOS()) {
        InitService(SignInService::Apple);
    }
}

void IdentityManager::InitService(SignInService service) {
    // The callback can run in a later frame, when this component may be gone. It therefore holds a
    // handle and not this, and does nothing once the handle yields null.
    const auto self = GetHandleAs<IdentityManager>();
    Identity(service).Init([self, service](bool error) {
        if (IdentityManager* manager = self.Get()) manager->Notify(service, InitDone, error);
    });
}

void IdentityManager::Login(SignInService service) {
    // Sent before the identity is asked, so that even a callback run inside Login() cannot bring
    // LoginDone ahead of LoginStart.
    Notify(service, LoginStart);
    const auto self = GetHandleAs<IdentityManager>();
    Identity(service).Login([self, service](bool error) {
        if (IdentityManager* manager = self.Get()) manager->Notify(service, LoginDone, error);
    });
}

void IdentityManager::LoginFB() { Login(SignInService::Facebook); }
void IdentityManager::LoginGoogle() { Login(SignInService::Google); }
void IdentityManager::LoginApple() { Login(SignInService::Apple); }

// ---------------------------------------------------------------- [SECTION] account link and switch
TilvoIdentity& IdentityManager::Identity(SignInService service) const {
    // Facebook leaves the switch and shares the final return, so every path yields a valid
    // reference.
    switch (service) {
        case SignInService::Google: return *googleIdentity;
        case SignInService::Apple: return *appleIdentity;
        case SignInService::Facebook: break;
    }
    return *fbIdentity;
}

// The first request goes out with merge false. LinkReply handles the answer; if the account is
// taken it asks the player, MergeAnswer sends the request again with merge true, and MergeReply
// then adopts the other account.
void IdentityManager::Link(SignInService service) {
    if (service == SignInService::Facebook) Notify(service, LinkStart);  // only Facebook's button says it is linking
    SendLink(service, false);
}

void IdentityManager::FBLink() { Link(SignInService::Facebook); }
void IdentityManager::GoogleLink() { Link(SignInService::Google); }
void IdentityManager::AppleLink() { Link(SignInService::Apple); }

// Used for both rounds: merge goes to the backend and also decides which method receives the
// reply. The identity's id and token are read afresh here, so the second round sends what the
// identity holds when the player answers, not a copy from the first.
void IdentityManager::SendLink(SignInService service, bool merge) {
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
    // The three calls differ in their arguments: Apple's takes no picture address. Facebook's and
    // Google's identities return an empty AuthCode().
    switch (service) {
        case SignInService::Facebook:
            user.FBLink(identity.Id(), identity.Token(), identity.AuthCode(), identity.FullName(), identity.PictureUrl(), merge, std::move(cb));
            break;
        case SignInService::Google:
            user.GoogleLink(identity.Id(), identity.Token(), identity.AuthCode(), identity.FullName(), identity.PictureUrl(), merge,
                            std::move(cb));
            break;
        case SignInService::Apple:
            user.AppleLink(identity.Id(), identity.Token(), identity.AuthCode(), identity.FullName(), merge, std::move(cb));
            break;
    }
}

// Failures are sorted by stage: first a request that failed, then a reply that is not JSON, then
// an error code inside a readable reply.
void IdentityManager::LinkReply(SignInService service, bool error, const std::string& text) {
    const SignInServiceData& texts = DataOf(service);
    if (error) {
        MessageBox("ERROR", std::string("Failed to link to your ") + texts.account + " Account\nPlease try again later.");
        NotifyLinkDone(service, true);
        return;
    }
    const auto reply = engine::FromJson<ApiData::GenericResponse>(text);
    if (!reply) return;  // not JSON text: nothing more to do with it
    const ApiData::GenericResponse& response = *reply.Value();
    // Must come before the general error test below, because the "account exists" code is an error
    // as well. In the other order the player would see an error box and never be offered the
    // switch.
    if (response.IsError() && response.code == texts.existsCode) {
        ScreenManager* screens = screenManager.Get();
        if (!screens) return;
        // The dialog is answered at some later time, so its callback also goes through a handle.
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
    if (service == SignInService::Facebook) NotifyLinkDone(service, false);
}

// Button 0 agrees to the switch. Any other value ends the attempt with the device's account
// untouched, which Facebook's listeners hear as a failed link.
void IdentityManager::MergeAnswer(SignInService service, int button) {
    if (button != 0) {
        if (service == SignInService::Facebook) NotifyLinkDone(service, true);
        return;
    }
    Log::Info("User chose MERGE");
    SendLink(service, true);
}

// Nothing on the device changes until UpdateUser near the end. Each failure before it shows a box
// and reports LinkDone with an error, leaving the current account in place.
void IdentityManager::MergeReply(SignInService service, bool error, const std::string& text) {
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
    Log::InfoText(DataOf(service).mergeWorked);
    // The id is logged only in masked form, and the password not at all.
    Log::InfoText("New User LocalId: " + engine::MaskLocalId(response.localId));
    // The account's id, password and save data from the reply go in together. False counts as a
    // failed switch, and listeners hear of success only after true.
    if (!TilvoUser::Current().UpdateUser(response.localId, response.password, response.saveData)) {
        MessageBox("ERROR", "Failed to link with existing account\nPlease try again later.");
        NotifyLinkDone(service, true);
        return;
    }
    MessageBox("Success!", "Successfully linked to your existing account!");
    NotifyLinkDone(service, false);
}

void IdentityManager::NotifyLinkDone(SignInService service, bool error) { Notify(service, LinkDone, error); }

// The box has no callback, so nothing waits for the player to close it: the NotifyLinkDone that
// follows a call here runs straight away.
void IdentityManager::MessageBox(const std::string& title, const std::string& message) {
    if (ScreenManager* screens = screenManager.Get()) screens->PushMessageBox(title, message, nullptr);
}

}  // namespace tilvo
