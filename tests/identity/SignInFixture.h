// Social sign-in as the game runs it: the composed scene with the network on, the desktop
// Facebook login through a "browser" (an HTTP client here) against the fake identity provider,
// the phone libraries as fakes with the platform set. Each "run" is one start of the app over
// the saves on disk; the backend is the test's to give (BackendUrl).
#pragma once

#include "FakeAppleSignIn.h"
#include "FakeGoogleSignIn.h"
#include "FakeIdentityProvider.h"
#include "GameSceneFixture.h"
#include "OpenDialog.h"

#include "analytics/TilvoAnalytics.h"
#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "app/TestTheme.h"
#include "backend/TilvoUser.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Services.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/GameManager.h"
#include "identity/IdentityManager.h"
#include "identity/IdentitySettings.h"
#include "identity/SignInClients.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"
#include "persistence/SocialData.h"
#include "persistence/UserData.h"
#include "screens/MainMenuScreen.h"
#include "ui/DialogManager.h"
#include "ui/ScreenManager.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace tilvo::testing {

using engine::LogCapture;
using engine::LogLevel;
using Kind = engine::Platform::Kind;

// Drives whole sign-ins through the game and watches what its listeners, captions, dialogs and log
// show. SetUp registers the settings and the client factories as services, StartRun then starts
// the app and attaches a fresh Recorder, and the SignInWith helpers script an outcome, click and
// wait for the link's answer. The Google and Apple scripts are shared with the fakes and outlive a
// run, so a restart meets the same scripted result. Credentials met on the way gather in seen, and
// TearDown fails the test if one of them appears in the log.
inline constexpr const char* FB_APP_ID = "tilvo-test-app";
inline constexpr const char* FB_APP_SECRET = "tilvo-test-app-secret-4471";
inline constexpr const char* FB_USER_ID = "fb-10001";
inline constexpr const char* FB_USER_NAME = "Ada Lovelace";
inline constexpr const char* APPLE_SERVICE_ID = "org.tilvo.signin";

// Object paths below the open dialog's root. OK sits directly in the footer, while Yes and No are
// one level deeper under Buttons.
inline constexpr const char* OK = "DialogPanel/Footer/Button - OK";
inline constexpr const char* Yes = "DialogPanel/Footer/Buttons/Button - Yes";
inline constexpr const char* No = "DialogPanel/Footer/Buttons/Button - No";
inline constexpr const char* Title = "DialogPanel/Header/Title";
inline constexpr const char* Message = "DialogPanel/Body/Message";

// Secrets() lists each of these five values, so a test that uses them also checks that they stay
// out of the log.
inline constexpr const char* GOOGLE_CLIENT_ID = "google-web-client-7781";
inline constexpr const char* GOOGLE_TOKEN = "g-id-token-3931";
inline constexpr const char* GOOGLE_AUTH_CODE = "g-auth-code-5511";
inline constexpr const char* APPLE_TOKEN = "apple-identity-token-8812";
inline constexpr const char* APPLE_AUTH_CODE = "apple-auth-code-2290";

// LinkAnswers uses the value as an array index, so the order here must match its list of names.
enum class Service { Facebook, Google, Apple };

// Every event of one service, with the main menu's caption as it stood right after it.
class Recorder : public FBListener, public GoogleListener, public AppleListener {
public:
    // Not owned: the label belongs to the running scene, and StartRun sets it again for each run.
    // While it is null, events are noted with an empty caption.
    engine::TextLabel* caption = nullptr;
    std::vector<std::string> events;

    // Gives entries such as "login start: Signing In". The caption is read during the callback, so
    // an entry also shows which listeners had already reacted.
    void Note(const std::string& event) { events.push_back(event + ": " + (caption ? caption->Text() : "")); }
    // In each Done callback the flag is true on failure. The three services write the same words,
    // so a test can compare events without regard to the service.
    void OnFBInitDone(bool e) override { Note(e ? "init error" : "init"); }
    void OnFBLoginStart() override { Note("login start"); }
    void OnFBLoginDone(bool e) override { Note(e ? "login error" : "login"); }
    void OnFBLinkStart() override { Note("link start"); }
    void OnFBLinkDone(bool e) override { Note(e ? "link error" : "linked"); }
    void OnGoogleInitDone(bool e) override { Note(e ? "init error" : "init"); }
    void OnGoogleLoginStart() override { Note("login start"); }
    void OnGoogleLoginDone(bool e) override { Note(e ? "login error" : "login"); }
    void OnGoogleLinkStart() override { Note("link start"); }
    void OnGoogleLinkDone(bool e) override { Note(e ? "link error" : "linked"); }
    void OnAppleInitDone(bool e) override { Note(e ? "init error" : "init"); }
    void OnAppleLoginStart() override { Note("login start"); }
    void OnAppleLoginDone(bool e) override { Note(e ? "login error" : "login"); }
    void OnAppleLinkStart() override { Note("link start"); }
    void OnAppleLinkDone(bool e) override { Note(e ? "link error" : "linked"); }
};

class SignInFixture : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        provider.SetFacebookApp(FB_APP_ID, FB_APP_SECRET);
        provider.SetSignedInUser(FB_USER_ID, FB_USER_NAME);
        // ForProvider comes first because this assignment replaces the whole object, ids included.
        settings = IdentitySettings::ForProvider(provider.Url(""));
        settings.FacebookAppId = FB_APP_ID;
        settings.AppleServiceId = APPLE_SERVICE_ID;
        settings.GoogleWebClientId = GOOGLE_CLIENT_ID;
        // Registered by pointer: the object is a fixture member, so it lives through the runs, and
        // TearDown unregisters it.
        engine::Services::Set<IdentitySettings>(&settings);
        // Google and Apple get fakes below; the Facebook client stays the one Build() supplies, so
        // the browser login itself is under test.
        clients = SignInClients::Build();
        // Called whenever the game needs a client. Each fake is new but shares the fixture's
        // script, so results and the signIns count carry over a restart.
        clients.Google = [this] { return std::make_unique<FakeGoogleSignIn>(google); };
        clients.Apple = [this] { return std::make_unique<FakeAppleSignIn>(apple); };
        engine::Services::Set<SignInClients>(&clients);
        // Drops addresses left by an earlier test, which would upset the count of one in
        // OpenedUrl.
        engine::Platform::TakeUrlsToOpen();
    }

    void TearDown() override {
        // The base teardown goes first, so lines logged while it runs are searched as well.
        GameSceneFixture::TearDown();
        for (const std::string& line : log.Texts()) {
            for (const std::string& secret : Secrets()) ASSERT_EQ(line.find(secret), std::string::npos) << line;
        }
        engine::Services::Clear<IdentitySettings>(&settings);
        engine::Services::Clear<SignInClients>(&clients);
        // Platform and clock are process-wide; a test that changed them must not pass them on to
        // the next one.
        engine::Platform::SetForTests(Kind::Desktop);
        engine::Clock::SetUtcNow(nullptr);
    }

    // Credentials that must never reach the log in the clear.
    std::vector<std::string> Secrets() const {
        std::vector<std::string> secrets = seen;
        // Fixed credentials, listed whether or not the test used them; "other-pw", for one, is the
        // password that the switch cases in SignInTest have the backend hand out.
        for (const char* s : {GOOGLE_CLIENT_ID, GOOGLE_TOKEN, GOOGLE_AUTH_CODE, APPLE_TOKEN, APPLE_AUTH_CODE, FB_APP_SECRET, "guest-pw",
                              "other-pw", "fresh-token"})
            secrets.emplace_back(s);
        // The authorisation code goes through the browser and not through the save, so it is read
        // from the provider's last redirect. A URL without a query gives no parameters and adds
        // nothing.
        const httplib::Params redirect = Query(provider.LastRedirect());
        if (redirect.count("code")) secrets.push_back(redirect.find("code")->second);
        return secrets;
    }

    // One start of the app on `platform`, up to the main menu with the start-up's requests answered.
    void StartRun(Kind platform = Kind::Desktop) {
        // Set before the scene starts, so start-up already sees the right platform.
        engine::Platform::SetForTests(platform);
        GameSceneFixture::StartRun();
        // Drops the events of the earlier run together with its pointer to that run's label.
        recorder = Recorder();
        // The recorder listens to all three services but reads one caption: Google's on Android,
        // Apple's on iPhone, Facebook's otherwise.
        recorder.caption = Caption(platform == Kind::Android ? Service::Google : platform == Kind::IPhonePlayer ? Service::Apple : Service::Facebook);
        // Added once start-up is over, so events raised before this point are not recorded, and
        // listeners the game added during start-up are told before the recorder.
        Identity().AddFBListener(&recorder);
        Identity().AddGoogleListener(&recorder);
        Identity().AddAppleListener(&recorder);
    }

    void Observe() override { RememberSecrets(); }
    // The account's credentials and the Facebook token, as they come: none may reach the log.
    void RememberSecrets() {
        if (!player) return;
        const UserData& user = User();
        // Empty values are skipped because find("") matches at the start of each line and would
        // fail TearDown; the search keeps a value from being added twice.
        for (const std::string& s : {user.Password, user.AuthToken, Social().FBToken, Social().GToken, Social().AppleToken})
            if (!s.empty() && std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    }
    // Link replies that have come for a service (the current user logs each one).
    int LinkAnswers(Service service) {
        const char* names[] = {"FBLINK", "GOOGLELINK", "APPLELINK"};
        const std::string name = names[static_cast<int>(service)];
        // Successes and failures both count. Callers note the number before they click and wait
        // for it to grow; a log.Clear() in between would reset it.
        return log.Count(name + " SUCCESSFUL!") + log.Count(name + " FAILED!");
    }

    IdentityManager& Identity() { return *game.gameManager->identityManager; }
    // Looked up anew on each call, so a test should call it again after a restart rather than keep
    // the reference.
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    SocialData& Social() { return *SaveManager::Current().GetRemoteData().Social; }
    engine::TextLabel* Caption(Service service) {
        MainMenuScreen& menu = *game.mainMenu;
        return service == Service::Facebook ? menu.FBButtonText : service == Service::Google ? menu.GoogleButtonText : menu.AppleButtonText;
    }
    std::string CaptionText(Service service) { return Caption(service)->Text(); }

    // The one page the game asked the system's browser to open.
    std::string OpenedUrl() {
        // Taking the list also empties it, so each call sees the pages opened since the last one.
        // A wrong count is noted as a failure without ending the test.
        const std::vector<std::string> urls = engine::Platform::TakeUrlsToOpen();
        EXPECT_EQ(urls.size(), 1u);
        return urls.empty() ? "" : urls.front();
    }
    static httplib::Params Query(const std::string& url) {
        httplib::Params params;
        const auto mark = url.find('?');
        // Params is a multimap, hence find()->second in the callers, which must be sure the key is
        // there.
        if (mark != std::string::npos) httplib::detail::parse_query_text(url.substr(mark + 1), params);
        return params;
    }
    // What a browser does with a URL: follows the redirects and returns the last page.
    static std::string Browse(const std::string& url) {
        const auto pathAt = url.find('/', url.find("//") + 2);
        httplib::Client client(url.substr(0, pathAt));
        // The redirect leads from the provider's page to the game's own loopback address, so
        // following it is what delivers the code.
        client.set_follow_location(true);
        const auto page = client.Get(url.substr(pathAt));
        // A connection that fails gives this text, which the time-limit test uses to tell that
        // nobody listens any more.
        return page ? page->body : "(no page)";
    }

    // A Facebook sign-in through the browser, up to the link request's answer.
    void SignInWithFacebook() {
        game.gameManager->OnClickFBLogin();
        // Browse blocks this thread until the page has come, so the game's listener has to answer
        // without a frame being run.
        EXPECT_THAT_PAGE_SAYS_DONE(Browse(OpenedUrl()));
        const int answers = LinkAnswers(Service::Facebook);
        // A failed login sends no link request and the count would never grow, so its error line
        // ends the wait too.
        Settle([&] { return LinkAnswers(Service::Facebook) > answers || log.Contains(LogLevel::Error, "FB Login FAILED; Now what?"); });
    }
    static void EXPECT_THAT_PAGE_SAYS_DONE(const std::string& page) {
        EXPECT_NE(page.find("You can close this window and go back to Tilvo."), std::string::npos) << page;
    }
    void SignInWithGoogle() {
        // Must come before the click: the fake copies the result when SignIn is called.
        ScriptGoogleSuccess();
        const int answers = LinkAnswers(Service::Google);
        game.gameManager->OnClickGoogleLogin();
        Settle([&] { return LinkAnswers(Service::Google) > answers; });
    }
    // Sets these fields and leaves the rest, so InnerFailures from an earlier script stays until
    // the test assigns next = {}.
    void ScriptGoogleSuccess() {
        google->next.status = GoogleSignIn::Result::Status::Succeeded;
        google->next.UserId = "g-123";
        google->next.IdToken = GOOGLE_TOKEN;
        google->next.DisplayName = "Grace Hopper";
        google->next.ImageUrl = "https://pictures.example/grace.png";
        google->next.AuthCode = GOOGLE_AUTH_CODE;
    }
    // Apple gives the name at the first authorisation and not at later ones; withName = false
    // plays a later one.
    static AppleSignIn::Credential AppleCredential(bool withName) {
        AppleSignIn::Credential credential;
        credential.User = "apple-000123.abc";
        if (withName) credential.Name = AppleSignIn::FullName{"Grace", "Hopper"};
        // The credential holds bytes rather than a C string, so strlen leaves the terminating zero
        // out.
        credential.IdentityToken.assign(APPLE_TOKEN, APPLE_TOKEN + std::strlen(APPLE_TOKEN));
        credential.AuthorizationCode.assign(APPLE_AUTH_CODE, APPLE_AUTH_CODE + std::strlen(APPLE_AUTH_CODE));
        return credential;
    }
    void SignInWithApple() {
        // The fake reads this when Update() delivers the outcome, not at the click, so it must
        // stay set until the sign-in has finished.
        apple->credential = AppleCredential(true);
        const int answers = LinkAnswers(Service::Apple);
        game.gameManager->OnClickAppleLogin();
        Settle([&] { return LinkAnswers(Service::Apple) > answers; });
    }
    void SignInWith(Service service) {
        if (service == Service::Facebook) SignInWithFacebook();
        if (service == Service::Google) SignInWithGoogle();
        if (service == Service::Apple) SignInWithApple();
    }

    engine::GameObject* DialogPart(const std::string& path) { return OpenDialogPart(game, path); }
    std::string DialogText(const std::string& path) { return OpenDialogText(game, path); }
    // Needs a run in progress, since it dereferences player.
    void Answer(const std::string& button) { AnswerOpenDialog(game, *player, button); }

    tilvo::test::FakeIdentityProvider provider;
    // Shared with the fakes, so a test can change the next outcome or read the counters while the
    // game owns the client.
    std::shared_ptr<FakeGoogleSignIn::Script> google = std::make_shared<FakeGoogleSignIn::Script>();
    std::shared_ptr<FakeAppleSignIn::Script> apple = std::make_shared<FakeAppleSignIn::Script>();
    IdentitySettings settings;
    SignInClients clients;
    Recorder recorder;
    std::vector<std::string> seen;  // credentials met during the runs
};

}  // namespace tilvo::testing
