// Social sign-in as the game runs it: the composed scene with the network on, the desktop
// Facebook login through a "browser" (an HTTP client here) against a fake provider, the phone
// libraries as fakes with the platform set, and a stub backend answering the link replies.
// Each "run" is one start of the app over the saves on disk.
#include "FakeAppleSignIn.h"
#include "FakeFacebookProvider.h"
#include "FakeGoogleSignIn.h"
#include "StubBackend.h"
#include "WaitUntil.h"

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
#include "identity/DesktopFacebookLogin.h"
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

#include <chrono>
#include <filesystem>
#include <thread>

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;
using engine::LogLevel;
using Kind = engine::Platform::Kind;

namespace {

constexpr const char* OK = "DialogPanel/Footer/Button - OK";
constexpr const char* Yes = "DialogPanel/Footer/Buttons/Button - Yes";
constexpr const char* No = "DialogPanel/Footer/Buttons/Button - No";
constexpr const char* Title = "DialogPanel/Header/Title";
constexpr const char* Message = "DialogPanel/Body/Message";

constexpr const char* GOOGLE_CLIENT_ID = "google-web-client-7781";
constexpr const char* GOOGLE_TOKEN = "g-id-token-3931";
constexpr const char* GOOGLE_AUTH_CODE = "g-auth-code-5511";
constexpr const char* APPLE_TOKEN = "apple-identity-token-8812";
constexpr const char* APPLE_AUTH_CODE = "apple-auth-code-2290";

enum class Service { Facebook, Google, Apple };

// Every event of one service, with the main menu's caption as it stood right after it.
class Recorder : public FBListener, public GoogleListener, public AppleListener {
public:
    engine::TextLabel* caption = nullptr;
    std::vector<std::string> events;

    void Note(const std::string& event) { events.push_back(event + ": " + (caption ? caption->Text() : "")); }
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

class SignIn : public ::testing::Test {
protected:
    void SetUp() override {
        dataFolder = std::filesystem::temp_directory_path() / ("tilvo-signin-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataFolder);
        std::filesystem::create_directories(dataFolder);
        SaveManager::SetDataFolder(dataFolder);
        SaveManager::ResetForTests();
        settings = IdentitySettings::ForProvider(provider.Url());
        settings.FacebookAppId = FakeFacebookProvider::APP_ID;
        settings.GoogleWebClientId = GOOGLE_CLIENT_ID;
        engine::Services::Set<IdentitySettings>(&settings);
        clients = SignInClients::Build();
        clients.Google = [this] { return std::make_unique<FakeGoogleSignIn>(google); };
        clients.Apple = [this] { return std::make_unique<FakeAppleSignIn>(apple); };
        engine::Services::Set<SignInClients>(&clients);
        engine::Platform::TakeUrlsToOpen();
    }

    void TearDown() override {
        EndRun();
        for (const std::string& line : log.Texts()) {
            for (const std::string& secret : Secrets()) ASSERT_EQ(line.find(secret), std::string::npos) << line;
        }
        engine::Services::Clear<IdentitySettings>(&settings);
        engine::Services::Clear<SignInClients>(&clients);
        engine::Platform::SetForTests(Kind::Desktop);
        engine::Clock::SetUtcNow(nullptr);
        std::filesystem::remove_all(dataFolder);
    }

    // Credentials that must never reach the log in the clear.
    std::vector<std::string> Secrets() const {
        std::vector<std::string> secrets{GOOGLE_CLIENT_ID, GOOGLE_TOKEN, GOOGLE_AUTH_CODE, APPLE_TOKEN, APPLE_AUTH_CODE,
                                         "guest-pw", "other-pw", "fresh-token"};
        for (const std::string& s : {provider.lastCode, provider.lastToken})
            if (!s.empty()) secrets.push_back(s);
        return secrets;
    }

    // One start of the app on `platform`, up to the main menu with the start-up's requests answered.
    void StartRun(Kind platform = Kind::Desktop) {
        engine::Platform::SetForTests(platform);
        GameMaster::RestoreBuiltInSettings();
        GameMaster::internal_backend_endpoint = backend.Url();
        GameState::Current() = GameState();
        TilvoUser::ResetForTests();
        TilvoAnalytics::ResetForTests();
        player = std::make_unique<engine::HeadlessPlayer>(0.05f);
        engine::EngineRuntimeOptions options;
        options.Config.Url = backend.Url() + "/no-config-here";  // a failed fetch: the settings above stay
        runtime = std::make_unique<engine::EngineRuntime>(player->GetScene(), options);
        const int menus = log.Count("GotoMainMenu()");
        auto theme = std::make_shared<ThemeSO>();
        theme->ThemeId = theme->AssetName = "tilvo.theme.food";
        theme->Pictures = GenerateTestTheme(12, 8);
        game = ComposeGameScene(player->GetScene(), {theme}, GameBoards());
        Settle([&] { return log.Count("GotoMainMenu()") > menus; });
        recorder = Recorder();
        recorder.caption = Caption(platform == Kind::Android ? Service::Google : platform == Kind::IPhonePlayer ? Service::Apple : Service::Facebook);
        Identity().AddFBListener(&recorder);
        Identity().AddGoogleListener(&recorder);
        Identity().AddAppleListener(&recorder);
    }

    void EndRun() {
        if (!player) return;
        player->Quit();
        runtime.reset();
        player.reset();
        TilvoUser::ResetForTests();
        TilvoAnalytics::ResetForTests();
        SaveManager::ResetForTests();
    }

    // Frames until `done` holds and no request is in flight; the limit only keeps a broken test from hanging.
    void Settle(const std::function<bool()>& done = [] { return true; }) {
        const auto settled = [&] { return done() && runtime->GetWebRequests()->InFlight() == 0; };
        const auto frame = [&] {
            player->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        frame();
        ASSERT_TRUE(engine::test::WaitUntil(settled, frame, std::chrono::seconds(30))) << "the requests did not settle";
    }

    IdentityManager& Identity() { return *game.gameManager->identityManager; }
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    SocialData& Social() { return *SaveManager::Current().GetRemoteData().Social; }
    engine::TextLabel* Caption(Service service) {
        MainMenuScreen& menu = *game.mainMenu;
        return service == Service::Facebook ? menu.FBButtonText : service == Service::Google ? menu.GoogleButtonText : menu.AppleButtonText;
    }
    std::string CaptionText(Service service) { return Caption(service)->Text(); }

    // The one page the game asked the system's browser to open.
    std::string OpenedUrl() {
        const std::vector<std::string> urls = engine::Platform::TakeUrlsToOpen();
        EXPECT_EQ(urls.size(), 1u);
        return urls.empty() ? "" : urls.front();
    }
    static httplib::Params Query(const std::string& url) {
        httplib::Params params;
        const auto mark = url.find('?');
        if (mark != std::string::npos) httplib::detail::parse_query_text(url.substr(mark + 1), params);
        return params;
    }
    // What a browser does with a URL: follows the redirects and returns the last page.
    static std::string Browse(const std::string& url) {
        const auto pathAt = url.find('/', url.find("//") + 2);
        httplib::Client client(url.substr(0, pathAt));
        client.set_follow_location(true);
        const auto page = client.Get(url.substr(pathAt));
        return page ? page->body : "(no page)";
    }

    // A Facebook sign-in through the browser, up to the link request's answer.
    void SignInWithFacebook() {
        game.gameManager->OnClickFBLogin();
        EXPECT_THAT_PAGE_SAYS_DONE(Browse(OpenedUrl()));
        Settle([&] { return !backend.Calls("/fblink").empty() || log.Contains(LogLevel::Error, "FB Login FAILED; Now what?"); });
    }
    static void EXPECT_THAT_PAGE_SAYS_DONE(const std::string& page) {
        EXPECT_NE(page.find("You can close this window and go back to Tilvo."), std::string::npos) << page;
    }
    void SignInWithGoogle() {
        ScriptGoogleSuccess();
        game.gameManager->OnClickGoogleLogin();
        Settle([&] { return !backend.Calls("/glink").empty(); });
    }
    void ScriptGoogleSuccess() {
        google->next.status = GoogleSignIn::Result::Status::Succeeded;
        google->next.UserId = "g-123";
        google->next.IdToken = GOOGLE_TOKEN;
        google->next.DisplayName = "Grace Hopper";
        google->next.ImageUrl = "https://pictures.example/grace.png";
        google->next.AuthCode = GOOGLE_AUTH_CODE;
    }
    static AppleSignIn::Credential AppleCredential(bool withName) {
        AppleSignIn::Credential credential;
        credential.User = "apple-000123.abc";
        if (withName) credential.Name = AppleSignIn::FullName{"Grace", "Hopper"};
        credential.IdentityToken.assign(APPLE_TOKEN, APPLE_TOKEN + std::strlen(APPLE_TOKEN));
        credential.AuthorizationCode.assign(APPLE_AUTH_CODE, APPLE_AUTH_CODE + std::strlen(APPLE_AUTH_CODE));
        return credential;
    }
    void SignInWithApple() {
        apple->credential = AppleCredential(true);
        game.gameManager->OnClickAppleLogin();
        Settle([&] { return !backend.Calls("/alink").empty(); });
    }
    void SignInWith(Service service) {
        if (service == Service::Facebook) SignInWithFacebook();
        if (service == Service::Google) SignInWithGoogle();
        if (service == Service::Apple) SignInWithApple();
    }

    // The open dialog's part at `path`, or null.
    engine::GameObject* DialogPart(const std::string& path) {
        engine::GameObject& canvas = game.screenManager->dialogManager->canvas->GetGameObject();
        for (std::size_t i = canvas.ChildCount(); i-- > 0;) {
            engine::GameObject& dialog = canvas.Child(i);
            if (!dialog.ActiveSelf()) continue;
            if (engine::GameObject* part = dialog.Find(path)) return part;
        }
        return nullptr;
    }
    std::string DialogText(const std::string& path) {
        engine::GameObject* part = DialogPart(path);
        return part ? part->GetComponent<engine::TextLabel>()->Text() : "(no dialog)";
    }
    void Answer(const std::string& button) {
        engine::GameObject* part = DialogPart(button);
        ASSERT_NE(part, nullptr) << button;
        part->GetComponent<engine::Button>()->onClick.Invoke();
        player->RunFor(0.6f);
    }

    LogCapture log;
    FakeFacebookProvider provider;
    StubBackend backend;
    std::shared_ptr<FakeGoogleSignIn::Script> google = std::make_shared<FakeGoogleSignIn::Script>();
    std::shared_ptr<FakeAppleSignIn::Script> apple = std::make_shared<FakeAppleSignIn::Script>();
    IdentitySettings settings;
    SignInClients clients;
    std::filesystem::path dataFolder;
    std::unique_ptr<engine::HeadlessPlayer> player;
    std::unique_ptr<engine::EngineRuntime> runtime;
    GameScene game;
    Recorder recorder;
};

}  // namespace

// [SECTION] Facebook on desktop

TEST_F(SignIn, FacebookThroughTheBrowserLinksTheAccountAndStaysSignedInAcrossARestart) {
    StartRun();
    EXPECT_EQ(CaptionText(Service::Facebook), "Sign In");
    game.gameManager->OnClickFBLogin();
    EXPECT_EQ(CaptionText(Service::Facebook), "Signing In");
    const std::string url = OpenedUrl();
    ASSERT_TRUE(url.starts_with(provider.Url() + "/dialog/oauth?")) << url;
    const httplib::Params query = Query(url);
    EXPECT_EQ(query.find("client_id")->second, FakeFacebookProvider::APP_ID);
    EXPECT_EQ(query.find("scope")->second, "public_profile");
    EXPECT_TRUE(query.find("redirect_uri")->second.starts_with("http://127.0.0.1:"));
    EXPECT_GE(query.find("state")->second.size(), 43u);
    EXPECT_THAT_PAGE_SAYS_DONE(Browse(url));
    Settle([&] { return !backend.Calls("/fblink").empty(); });

    // The token came through the PKCE exchange; the profile named the player.
    EXPECT_EQ(provider.tokenRequests, 1);
    EXPECT_TRUE(Identity().IsFBLoggedIn());
    // The game manager, told before this recorder, starts the link inside its LoginDone; the menu,
    // told first of all, showed "Signed In" in between.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"login start: Signing In", "link start: Linking...", "login: Linking...",
                                                         "linked: Linked"}));
    EXPECT_TRUE(log.Contains("MMSCREEN FB Logged in already; setting button to Signed In..."));
    const nlohmann::json link = backend.Calls("/fblink").front().body;
    EXPECT_EQ(link["localId"], User().LocalId);
    EXPECT_EQ(link["userId"], FakeFacebookProvider::USER_ID);
    EXPECT_EQ(link["tokenString"], provider.lastToken);
    EXPECT_EQ(link["fullName"], FakeFacebookProvider::USER_NAME);
    EXPECT_EQ(link["pictureUrl"], provider.Url() + "/fb-10001/picture?type=normal");
    EXPECT_EQ(link["merge"], false);
    EXPECT_TRUE(log.Contains("FB Username: Ada Lovelace"));

    // The sign-in is in the account save, token and expiry with it.
    EXPECT_EQ(User().Name, "Ada Lovelace");
    EXPECT_TRUE(Social().FBLinked);
    EXPECT_EQ(Social().FBUserId, FakeFacebookProvider::USER_ID);
    EXPECT_EQ(Social().FBFullName, "Ada Lovelace");
    EXPECT_EQ(Social().FBToken, provider.lastToken);
    const engine::Ticks lifetime = Social().FBTokenExpiry - engine::Clock::UtcNowTicks();
    EXPECT_GT(lifetime, (FakeFacebookProvider::TOKEN_LIFETIME_SECONDS - 60) * engine::TicksPerSecond);
    EXPECT_LE(lifetime, FakeFacebookProvider::TOKEN_LIFETIME_SECONDS * engine::TicksPerSecond);

    // The next start signs in from the save, without the browser, and links again.
    EndRun();
    StartRun();
    Settle([&] { return backend.Calls("/fblink").size() == 2; });
    EXPECT_TRUE(log.Contains("FB LOGGED AT START? True"));
    EXPECT_TRUE(engine::Platform::TakeUrlsToOpen().empty());
    EXPECT_EQ(provider.authorisations, 1);
    EXPECT_EQ(backend.Calls("/fblink").back().body["tokenString"], provider.lastToken);
    EXPECT_EQ(CaptionText(Service::Facebook), "Linked");

    // Initialised already: a second Init reports nothing, so nothing signs in twice.
    bool reported = false;
    Identity().FBIdentity().Init([&](bool) { reported = true; });
    Settle();
    EXPECT_FALSE(reported);
    EXPECT_TRUE(log.Contains("FB already initialized;"));
    EXPECT_EQ(backend.Calls("/fblink").size(), 2u);
}

TEST_F(SignIn, AnExpiredFacebookTokenIsASignedOutPlayerAtTheNextStart) {
    StartRun();
    SignInWithFacebook();
    ASSERT_TRUE(Social().FBLinked);
    EndRun();

    const engine::Ticks later = engine::Clock::UtcNowTicks() + (FakeFacebookProvider::TOKEN_LIFETIME_SECONDS + 1) * engine::TicksPerSecond;
    engine::Clock::SetUtcNow([later] { return later; });
    StartRun();
    EXPECT_TRUE(log.Contains("FB The kept access token has expired; signed out"));
    EXPECT_TRUE(log.Contains("FB LOGGED AT START? False"));
    EXPECT_FALSE(Identity().IsFBLoggedIn());
    // Still linked, so the start-up asks the player to sign in again.
    EXPECT_TRUE(Query(OpenedUrl()).count("state"));
    EXPECT_EQ(CaptionText(Service::Facebook), "Signing In");
}

TEST_F(SignIn, ABrowserAnswerThatIsNotThisSignInsIsRefusedBeforeAnyTokenRequest) {
    StartRun();
    struct Case {
        const char* name;
        std::function<std::string(const std::string& state)> answer;
    } cases[] = {
        {"another state", [](const std::string&) { return "code=stolen-code&state=forged-state"; }},
        {"no state", [](const std::string&) { return "code=stolen-code"; }},
        {"the provider's refusal", [](const std::string& state) { return "error=access_denied&state=" + state; }},
        {"no code", [](const std::string& state) { return "state=" + state; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        game.gameManager->OnClickFBLogin();
        const httplib::Params query = Query(OpenedUrl());
        EXPECT_THAT_PAGE_SAYS_DONE(Browse(query.find("redirect_uri")->second + "?" + c.answer(query.find("state")->second)));
        Settle([&] { return log.Contains(LogLevel::Error, "FB Login FAILED; Now what?"); });
        EXPECT_EQ(provider.tokenRequests, 0);
        EXPECT_FALSE(Identity().IsFBLoggedIn());
        EXPECT_EQ(DialogText(Message), "Unable to Link to Facebook. Please try again.");
        EXPECT_EQ(CaptionText(Service::Facebook), "Sign In");
        Answer(OK);
    }
    EXPECT_TRUE(backend.Calls("/fblink").empty());
    EXPECT_FALSE(Social().FBLinked);

    // A browser tab the player closed: the sign-in ends after its time limit, and a late answer finds nobody.
    log.Clear();
    game.gameManager->OnClickFBLogin();
    const std::string url = OpenedUrl();
    const engine::Ticks later = engine::Clock::UtcNowTicks() + DesktopFacebookLogin::LOGIN_TIME_LIMIT + engine::TicksPerSecond;
    engine::Clock::SetUtcNow([later] { return later; });
    Settle([&] { return log.Contains(LogLevel::Error, "FB Login FAILED; Now what?"); });
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "FB Browser sign-in refused: no answer from the browser in time"));
    EXPECT_EQ(CaptionText(Service::Facebook), "Sign In");
    EXPECT_EQ(Browse(url), "(no page)");
    EXPECT_EQ(provider.tokenRequests, 0);
}

TEST_F(SignIn, FacebookLinkFailuresShowTheirMessageAndEndInError) {
    StartRun();
    SignInWithFacebook();
    struct Case {
        const char* name;
        StubBackend::Reply link, merge;
        bool yes;  // the switch offered and accepted
        const char* message;
    } cases[] = {
        {"server error", {500, R"({"error":0})"}, {}, false, "Failed to link to your Facebook Account\nPlease try again later."},
        {"another service's code", {200, R"({"error":1,"code":"GLINK-EEXISTS"})"}, {}, false,
         "Failed to link to your Facebook Account\nCode: GLINK-EEXISTS"},
        {"unverified identity", {200, R"({"error":1,"code":"LINK-EINVALID"})"}, {}, false,
         "Failed to link to your Facebook Account\nCode: LINK-EINVALID"},
        {"switch refused", {200, R"({"error":1,"code":"FBLINK-EEXISTS"})"}, {200, R"({"error":1,"code":"LINK-EINVALID"})"}, true,
         "Failed to link with existing account\nCode: LINK-EINVALID"},
        {"switch lost", {200, R"({"error":1,"code":"FBLINK-EEXISTS"})"}, {503, "{}"}, true,
         "Failed to link with existing account\nPlease try again later."},
        {"switch to no account", {200, R"({"error":1,"code":"FBLINK-EEXISTS"})"}, {200, R"({"error":0,"localId":""})"}, true,
         "Failed to link with existing account\nPlease try again later."},
    };
    const std::string localId = User().LocalId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.SetLinkReply(c.link);
        backend.SetMergeReply(c.merge);
        recorder.events.clear();
        Identity().FBLink();
        Settle();
        if (c.yes) {
            EXPECT_EQ(DialogText(Title), "Account Merge");
            Answer(Yes);
            Settle();
        }
        EXPECT_EQ(DialogText(Title), "ERROR");
        EXPECT_EQ(DialogText(Message), c.message);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"link start: Linking...", "link error: Error"}));
        EXPECT_EQ(User().LocalId, localId);
        Answer(OK);
    }
    // A reply that is not JSON ends the handling: no message, and no LinkDone after the LinkStart.
    backend.SetLinkReply({200, "<html>proxy</html>"});
    recorder.events.clear();
    Identity().FBLink();
    Settle();
    EXPECT_EQ(DialogPart(Title), nullptr);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"link start: Linking..."});
}

// [SECTION] The switch to the account an identity is already bound to

TEST_F(SignIn, AnIdentityBoundElsewhereSwitchesTheDeviceOnYesAndOnlyFacebookReportsANo) {
    struct Case {
        Service service;
        Kind platform;
        const char* path;
        const char* exists;
        const char* account;
        const char* worked;
    } cases[] = {
        {Service::Facebook, Kind::Desktop, "/fblink", "FBLINK-EEXISTS", "Facebook", "YAY FB Link/Merge worked!!"},
        {Service::Google, Kind::Android, "/glink", "GLINK-EEXISTS", "Google", "YAY Google Link/Merge worked!!"},
        {Service::Apple, Kind::IPhonePlayer, "/alink", "ALINK-EEXISTS", "Apple", "YAY Apple Link/Merge worked!!"},
    };
    for (const Case& c : cases) {
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(c.account) + (yes ? " yes" : " no"));
            EndRun();
            std::filesystem::remove_all(dataFolder / "saves");  // a fresh device each time
            log.Clear();
            backend.SetLinkReply({200, std::string(R"({"error":1,"code":")") + c.exists + "\"}"});
            backend.SetMergeReply({200, R"({"error":0,"merged":true,"localId":"other-account","password":"other-pw","saveData":""})"});
            StartRun(c.platform);
            const std::size_t links = backend.Calls(c.path).size(), signins = backend.Calls("/signin").size();
            SignInWith(c.service);
            const std::string linking = c.service == Service::Facebook ? "Linking..." : "Signed In";
            EXPECT_EQ(CaptionText(c.service), linking);
            EXPECT_EQ(DialogText(Title), "Account Merge");
            EXPECT_EQ(DialogText(Message), std::string("This ") + c.account +
                                               " account is already linked to an existing tilvo account.\nWould you like to switch to that account?");
            const std::string ownId = User().LocalId;
            const std::size_t eventsBefore = recorder.events.size();
            Answer(yes ? Yes : No);
            Settle();
            if (!yes) {
                EXPECT_EQ(backend.Calls(c.path).size(), links + 1);
                EXPECT_EQ(User().LocalId, ownId);
                EXPECT_EQ(DialogPart(Title), nullptr);
                if (c.service == Service::Facebook) {
                    EXPECT_EQ(recorder.events.back(), "link error: Error");
                } else {
                    EXPECT_EQ(recorder.events.size(), eventsBefore);  // nothing reported
                    EXPECT_EQ(CaptionText(c.service), "Signed In");
                }
                continue;
            }
            const auto calls = backend.Calls(c.path);
            ASSERT_EQ(calls.size(), links + 2);
            const nlohmann::json& first = calls[links].body;
            const nlohmann::json& merge = calls[links + 1].body;
            EXPECT_EQ(merge["merge"], true);
            EXPECT_EQ(merge["userId"], first["userId"]);
            EXPECT_EQ(merge.value("tokenString", merge.value("idToken", "")), first.value("tokenString", first.value("idToken", "")));
            EXPECT_TRUE(log.Contains("User chose MERGE"));
            EXPECT_TRUE(log.Contains(c.worked));
            EXPECT_TRUE(log.Contains("New User LocalId: other-account"));
            // The device now is the other account and signs in with the credential it was given.
            EXPECT_EQ(User().LocalId, "other-account");
            EXPECT_EQ(User().Password, "other-pw");
            const auto signin = backend.Calls("/signin");
            ASSERT_GT(signin.size(), signins);
            EXPECT_EQ(signin.back().body["localId"], "other-account");
            EXPECT_EQ(signin.back().body["password"], "other-pw");
            EXPECT_EQ(DialogText(Title), "Success!");
            EXPECT_EQ(DialogText(Message), "Successfully linked to your existing account!");
            EXPECT_EQ(recorder.events.back(), "linked: Linked");
        }
    }
}

// [SECTION] Google on Android, Apple on iOS

TEST_F(SignIn, GoogleHandsItsResultToTheMainThreadCopiesTheIdentityAndLinksWithoutALinkDone) {
    StartRun(Kind::Android);
    EXPECT_EQ(CaptionText(Service::Google), "Sign In");
    ScriptGoogleSuccess();
    game.gameManager->OnClickGoogleLogin();
    // The library has finished on its own thread; nothing reads the result before the next frame.
    EXPECT_EQ(google->signIns, 1);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"login start: Signing In"});
    Settle([&] { return !backend.Calls("/glink").empty(); });
    EXPECT_EQ(google->configured.WebClientId, GOOGLE_CLIENT_ID);
    EXPECT_TRUE(google->configured.RequestIdToken);
    EXPECT_FALSE(google->configured.UseGameSignIn);
    const nlohmann::json link = backend.Calls("/glink").front().body;
    EXPECT_EQ(link["userId"], "g-123");
    EXPECT_EQ(link["idToken"], GOOGLE_TOKEN);
    EXPECT_EQ(link["fullName"], "Grace Hopper");
    EXPECT_EQ(link["pictureUrl"], "https://pictures.example/grace.png");
    EXPECT_EQ(User().Name, "Grace Hopper");
    EXPECT_TRUE(Social().GLinked);
    EXPECT_EQ(Social().GUserId, "g-123");
    EXPECT_EQ(Social().GToken, GOOGLE_TOKEN);
    EXPECT_EQ(Social().GFullName, "Grace Hopper");
    EXPECT_EQ(Social().GPictureUrl, "https://pictures.example/grace.png");
    // Accepted at once: no LinkDone, the caption keeps what the login gave it.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"login start: Signing In", "login: Signed In"}));
    EXPECT_EQ(CaptionText(Service::Google), "Signed In");

    // Signed in: the button does nothing. A later account without a picture keeps the earlier one.
    game.gameManager->OnClickGoogleLogin();
    EXPECT_EQ(google->signIns, 1);
    google->next.ImageUrl.clear();
    Identity().LoginGoogle();
    Settle([&] { return backend.Calls("/glink").size() == 2; });
    EXPECT_EQ(Identity().GIdentity().PictureUrl(), "https://pictures.example/grace.png");
}

TEST_F(SignIn, AppleCopiesTokenCodeAndNameAndASignInWithoutANameKeepsTheNameThePlayerHas) {
    StartRun(Kind::IPhonePlayer);
    EXPECT_TRUE(log.Contains("Apple Linked? False"));
    SignInWithApple();
    const nlohmann::json link = backend.Calls("/alink").front().body;
    EXPECT_EQ(link["userId"], "apple-000123.abc");
    EXPECT_EQ(link["idToken"], APPLE_TOKEN);
    EXPECT_EQ(link["authCode"], APPLE_AUTH_CODE);
    EXPECT_EQ(link["fullName"], "Grace Hopper");
    EXPECT_FALSE(link.contains("pictureUrl"));
    EXPECT_TRUE(Social().AppleLinked);
    EXPECT_EQ(Social().AppleToken, APPLE_TOKEN);
    EXPECT_EQ(Social().AppleAuthCode, APPLE_AUTH_CODE);
    EXPECT_EQ(Social().AppleFullName, "Grace Hopper");
    EXPECT_EQ(CaptionText(Service::Apple), "Signed In");

    apple->credential = AppleCredential(false);
    Identity().LoginApple();
    Settle([&] { return backend.Calls("/alink").size() == 2; });
    EXPECT_TRUE(log.Contains("APPLEID Name NOT available; skipping..."));
    EXPECT_EQ(backend.Calls("/alink").back().body["fullName"], "Grace Hopper");

    // After a restart the identity has no name at all; the player's saved name stays.
    EndRun();
    StartRun(Kind::IPhonePlayer);
    game.gameManager->OnClickAppleLogin();
    Settle([&] { return backend.Calls("/alink").size() == 3; });
    EXPECT_EQ(Identity().AIdentity().FullName(), "");
    EXPECT_EQ(User().Name, "Grace Hopper");
    EXPECT_EQ(Social().AppleFullName, "Grace Hopper");
    EXPECT_EQ(Social().AppleToken, APPLE_TOKEN);
}

TEST_F(SignIn, PhoneSignInFailuresShowTheServicesMessageAndLeaveTheButtonAtSignIn) {
    using Status = GoogleSignIn::Result::Status;
    struct Case {
        const char* name;
        Kind platform;
        std::function<void(FakeGoogleSignIn::Script&, FakeAppleSignIn::Script&)> script;
        const char* message;
        const char* failedLog;
    } cases[] = {
        {"Google cancelled", Kind::Android, [](auto& g, auto&) { g.next = {}; g.next.status = Status::Cancelled; },
         "Unable to Link to Google.\nPlease try again.", "GOOG Login FAILED; Now what?"},
        {"Google failed", Kind::Android,
         [](auto& g, auto&) {
             g.next = {};
             g.next.InnerFailures = {{"NetworkError", "no route"}};
         },
         "Unable to Link to Google.\nNetworkError - no route\nPlease try again.", "GOOG Login FAILED; Now what?"},
        {"Apple refused", Kind::IPhonePlayer, [](auto&, auto& a) { a.credential.reset(); },
         "Unable to Link to Apple.\nCanceled\nPlease try again.", "APPLE Login FAILED; Now what?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndRun();
        StartRun(c.platform);
        c.script(*google, *apple);
        const Service service = c.platform == Kind::Android ? Service::Google : Service::Apple;
        service == Service::Google ? game.gameManager->OnClickGoogleLogin() : game.gameManager->OnClickAppleLogin();
        Settle([&] { return log.Contains(LogLevel::Error, c.failedLog); });
        EXPECT_EQ(DialogText(Title), "ERROR");
        EXPECT_EQ(DialogText(Message), c.message);
        EXPECT_EQ(CaptionText(service), "Sign In");
        Answer(OK);
    }
    EXPECT_TRUE(backend.Calls("/glink").empty());
    EXPECT_TRUE(backend.Calls("/alink").empty());
}
