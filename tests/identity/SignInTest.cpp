// The game's side of sign-in against a stub backend whose replies each case sets: the browser
// sign-in's refusals and time limit, the expired token, every link failure and the switch for
// all three services.
#include "SignInFixture.h"
#include "StubBackend.h"

#include "engine/core/Credentials.h"
#include "identity/DesktopFacebookLogin.h"

using namespace tilvo;
using namespace tilvo::testing;

namespace {
// Adds the backend to the shared fixture. One stub serves the whole test, so its replies and
// recorded calls outlive EndRun and StartRun; after a restart the call counts go on from where
// they were.
class SignIn : public SignInFixture {
protected:
    std::string BackendUrl() const override { return backend.Url(); }
    StubBackend backend;
};
}  // namespace

// [SECTION] Facebook on desktop

TEST_F(SignIn, FacebookThroughTheBrowserLinksTheAccountAndStaysSignedInAcrossARestart) {
    // Follows one sign-in from the button through the browser page and the token exchange to the
    // link request, then restarts the game to see what the save alone brings back.
    StartRun();
    EXPECT_EQ(CaptionText(Service::Facebook), "Sign In");
    game.gameManager->OnClickFBLogin();
    EXPECT_EQ(CaptionText(Service::Facebook), "Signing In");
    const std::string url = OpenedUrl();
    // An ASSERT, because the lines below read query parameters through find() without checking
    // that they are there.
    ASSERT_TRUE(url.starts_with(provider.AuthorizeUrl() + "?")) << url;
    const httplib::Params query = Query(url);
    EXPECT_EQ(query.find("client_id")->second, FB_APP_ID);
    EXPECT_EQ(query.find("scope")->second, "public_profile");
    EXPECT_TRUE(query.find("redirect_uri")->second.starts_with("http://127.0.0.1:"));
    // The state ties the browser's answer to this attempt; an answer with another state, or none,
    // is refused.
    EXPECT_GE(query.find("state")->second.size(), 43u);
    EXPECT_THAT_PAGE_SAYS_DONE(Browse(url));
    // Waiting for the request at the backend covers the whole chain behind it: the redirect, the
    // exchange, the profile and the start of the link.
    Settle([&] { return !backend.Calls("/fblink").empty(); });

    // The token came through the PKCE exchange; the profile named the player.
    EXPECT_EQ(log.Count("FB Exchanging the code at " + provider.TokenUrl()), 1);
    EXPECT_TRUE(Identity().IsFBLoggedIn());
    // The game manager, told before this recorder, starts the link inside its LoginDone; the menu,
    // told first of all, showed "Signed In" in between.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"login start: Signing In", "link start: Linking...", "login: Linking...",
                                                         "linked: Linked"}));
    EXPECT_TRUE(log.Contains("MMSCREEN FB Logged in already; setting button to Signed In..."));
    const nlohmann::json link = backend.Calls("/fblink").front().body;
    EXPECT_EQ(link["localId"], User().LocalId);
    EXPECT_EQ(link["userId"], FB_USER_ID);
    // The token sent must be the very one kept in the save, since the next start links with the
    // saved one.
    EXPECT_EQ(link["tokenString"], Social().FBToken);
    EXPECT_TRUE(std::string(link["tokenString"]).starts_with("EAAF"));
    EXPECT_EQ(link["fullName"], FB_USER_NAME);
    EXPECT_EQ(link["pictureUrl"], provider.GraphUrl() + "/fb-10001/picture?type=normal");
    EXPECT_EQ(link["merge"], false);
    EXPECT_TRUE(log.Contains("FB Username: Ada Lovelace"));

    // The sign-in is in the account save, token and expiry with it.
    EXPECT_EQ(User().Name, "Ada Lovelace");
    EXPECT_TRUE(Social().FBLinked);
    EXPECT_EQ(Social().FBUserId, FB_USER_ID);
    EXPECT_EQ(Social().FBFullName, "Ada Lovelace");
    // The save holds the moment of expiry, not a duration. Some time has passed since the token
    // arrived, so what is left may be up to 60 seconds short of the full lifetime but not above
    // it.
    const engine::Ticks lifetime = Social().FBTokenExpiry - engine::Clock::UtcNowTicks();
    EXPECT_GT(lifetime, (provider.TokenLifetime() - 60) * engine::TicksPerSecond);
    EXPECT_LE(lifetime, provider.TokenLifetime() * engine::TicksPerSecond);

    // The next start signs in from the save, without the browser, and links again.
    EndRun();
    StartRun();
    // Two calls: the one from the first run and the one this start makes by itself.
    Settle([&] { return backend.Calls("/fblink").size() == 2; });
    EXPECT_TRUE(log.Contains("FB LOGGED AT START? True"));
    EXPECT_TRUE(engine::Platform::TakeUrlsToOpen().empty());
    // The log still holds the first run, so a count of one means that the restart made no second
    // exchange.
    EXPECT_EQ(log.Count("FB Exchanging the code at " + provider.TokenUrl()), 1);
    EXPECT_EQ(backend.Calls("/fblink").back().body["tokenString"], backend.Calls("/fblink").front().body["tokenString"]);
    EXPECT_EQ(CaptionText(Service::Facebook), "Linked");

    // Initialised already: a second Init reports nothing, so nothing signs in twice.
    bool reported = false;
    Identity().FBIdentity().Init([&](bool) { reported = true; });
    // Gives a wrongly reported result the frames it would need to arrive before the flag is
    // checked.
    Settle();
    EXPECT_FALSE(reported);
    EXPECT_TRUE(log.Contains("FB already initialized;"));
    EXPECT_EQ(backend.Calls("/fblink").size(), 2u);
}

// The expiry is checked at start-up against the game's clock. An expired token signs the player
// out but leaves the account marked as linked, and that mark is what makes the start open the
// browser again.
TEST_F(SignIn, AnExpiredFacebookTokenIsASignedOutPlayerAtTheNextStart) {
    StartRun();
    SignInWithFacebook();
    ASSERT_TRUE(Social().FBLinked);
    EndRun();

    // One second past the full lifetime. The clock is moved between the two runs, so the new start
    // already sees the token as expired.
    const engine::Ticks later = engine::Clock::UtcNowTicks() + (provider.TokenLifetime() + 1) * engine::TicksPerSecond;
    engine::Clock::SetUtcNow([later] { return later; });
    StartRun();
    EXPECT_TRUE(log.Contains("FB The kept access token has expired; signed out"));
    EXPECT_TRUE(log.Contains("FB LOGGED AT START? False"));
    EXPECT_FALSE(Identity().IsFBLoggedIn());
    // Still linked, so the start-up asks the player to sign in again.
    EXPECT_TRUE(Query(OpenedUrl()).count("state"));
    EXPECT_EQ(CaptionText(Service::Facebook), "Signing In");
}

// Each answer reaches the real listener and gets the normal closing page, but must end in the
// failure dialog with no exchange at the token address and no link request.
TEST_F(SignIn, ABrowserAnswerThatIsNotThisSignInsIsRefusedBeforeAnyTokenRequest) {
    StartRun();
    struct Case {
        const char* name;
        // Builds the query the browser brings back. The first two cases ignore the real state and
        // fail on it; the others echo it, so they get past that check and are refused for what
        // else they carry or lack.
        std::function<std::string(const std::string& state)> answer;
    } cases[] = {
        {"another state", [](const std::string&) { return "code=stolen-code&state=forged-state"; }},
        {"no state", [](const std::string&) { return "code=stolen-code"; }},
        {"the provider's refusal", [](const std::string& state) { return "error=access_denied&state=" + state; }},
        {"no code", [](const std::string& state) { return "state=" + state; }},
        {"a refusal that forges log lines",
         [](const std::string& state) { return "error=denied%0A%5Berror%5D%20FB%20Linked%1B%5B2J" + std::string(5000, 'e') + "&state=" + state; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case waits for the same error line, so a line left from the case before would end
        // the wait at once.
        log.Clear();
        game.gameManager->OnClickFBLogin();
        const httplib::Params query = Query(OpenedUrl());
        // Goes straight to the redirect address taken from the opened URL, without visiting the
        // provider, so that the test decides what the answer says.
        EXPECT_THAT_PAGE_SAYS_DONE(Browse(query.find("redirect_uri")->second + "?" + c.answer(query.find("state")->second)));
        Settle([&] { return log.Contains(LogLevel::Error, "FB Login FAILED; Now what?"); });
        EXPECT_FALSE(log.Contains("FB Exchanging the code at " + provider.TokenUrl()));
        EXPECT_FALSE(Identity().IsFBLoggedIn());
        EXPECT_EQ(DialogText(Message), "Unable to Link to Facebook. Please try again.");
        EXPECT_EQ(CaptionText(Service::Facebook), "Sign In");
        // Closes the dialog so that the next case finds its own message and not this one.
        Answer(OK);
    }
    EXPECT_TRUE(backend.Calls("/fblink").empty());
    EXPECT_FALSE(Social().FBLinked);
    // Control bytes are logged as \x0a and \x1b, so the provider's text cannot start a log line of
    // its own. The limit counts the bytes before escaping: the text ahead of the e's is 28 bytes,
    // which leaves the limit minus 28 for them, and the full length is 28 + 5000 = 5028. This
    // reads the log of the last case, so that case has to stay last in the table.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "FB Browser sign-in refused: the provider answered denied\\x0a[error] FB Linked\\x1b[2J" +
                                                    std::string(engine::MaxLoggedReplyBytes - 28, 'e') + "... (5028 bytes)"));

    // A browser tab the player closed: the sign-in ends after its time limit, and a late answer finds nobody.
    log.Clear();
    game.gameManager->OnClickFBLogin();
    const std::string url = OpenedUrl();
    // Moves the clock one second past the limit instead of waiting for it; the next frames then
    // find the sign-in overdue.
    const engine::Ticks later = engine::Clock::UtcNowTicks() + DesktopFacebookLogin::LOGIN_TIME_LIMIT + engine::TicksPerSecond;
    engine::Clock::SetUtcNow([later] { return later; });
    Settle([&] { return log.Contains(LogLevel::Error, "FB Login FAILED; Now what?"); });
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "FB Browser sign-in refused: no answer from the browser in time"));
    EXPECT_EQ(CaptionText(Service::Facebook), "Sign In");
    EXPECT_EQ(Browse(url), "(no page)");
    EXPECT_FALSE(log.Contains("FB Exchanging the code at " + provider.TokenUrl()));
}

// Coming back to the window starts a second, shorter limit beside the overall one. It needs a real
// loss of focus first, and it leaves some time for an answer that is still on its way.
TEST_F(SignIn, APlayerBackFromTheBrowserWithNothingSentEndsTheSignInSoonAsACancelledLogin) {
    StartRun();
    const engine::Ticks start = engine::Clock::UtcNowTicks();
    // Offsets count from one fixed start and do not add up: a later call replaces the earlier
    // time.
    const auto at = [start](engine::Ticks offset) { engine::Clock::SetUtcNow([t = start + offset] { return t; }); };
    game.gameManager->OnClickFBLogin();
    const std::string url = OpenedUrl();
    // The window had the focus all along: gaining it again says nothing about the browser.
    player->SetFocus(true);
    at(DesktopFacebookLogin::RETURN_TIME_LIMIT + engine::TicksPerSecond);
    Settle();
    EXPECT_EQ(CaptionText(Service::Facebook), "Signing In");

    // To the browser and back, and nothing came from it: the sign-in ends well before its 5 minutes.
    player->SetFocus(false);
    player->SetFocus(true);
    // Call the return limit R. The focus goes and comes back at R + 1 s, so the grace runs from
    // there: at 1.5 R + 1 s the sign-in is still open, at 2 R + 2 s it has ended.
    const engine::Ticks back = DesktopFacebookLogin::RETURN_TIME_LIMIT + engine::TicksPerSecond;
    at(back + DesktopFacebookLogin::RETURN_TIME_LIMIT / 2);
    Settle();
    EXPECT_EQ(CaptionText(Service::Facebook), "Signing In") << "a grace for an answer on its way";
    at(back + DesktopFacebookLogin::RETURN_TIME_LIMIT + engine::TicksPerSecond);
    Settle([&] { return log.Contains(LogLevel::Error, "FB Login FAILED; Now what?"); });
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "FB Browser sign-in refused: the player came back to the game with no answer from the browser"));
    EXPECT_TRUE(log.Contains("User cancelled login"));
    EXPECT_EQ(DialogText(Message), "Unable to Link to Facebook. Please try again.");
    EXPECT_EQ(CaptionText(Service::Facebook), "Sign In");
    Answer(OK);
    EXPECT_EQ(Browse(url), "(no page)") << "the listener is gone";
}

// The player is signed in once, and each case then repeats only the link. A reply that carries a
// code shows the code; a server error asks the player to try later. Whatever goes wrong, the
// device keeps its own account.
TEST_F(SignIn, FacebookLinkFailuresShowTheirMessageAndEndInError) {
    StartRun();
    SignInWithFacebook();
    struct Case {
        const char* name;
        // The first reply answers the plain link, the second the request sent after the player
        // accepts the switch. Cases that do not get as far as a switch leave the second one empty.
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
    // Read once before the loop, so a change made by one case would show in that case and in those
    // after it.
    const std::string localId = User().LocalId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.SetLinkReply(c.link);
        backend.SetMergeReply(c.merge);
        recorder.events.clear();
        // Links directly with the identity already signed in, so neither the browser nor a new
        // token is involved.
        Identity().FBLink();
        Settle();
        // FBLINK-EEXISTS is the code that brings up the offer. Another service's code, such as
        // GLINK-EEXISTS, goes straight to the error dialog.
        if (c.yes) {
            EXPECT_EQ(DialogText(Title), "Account Merge");
            Answer(Yes);
            Settle();
        }
        EXPECT_EQ(DialogText(Title), "ERROR");
        EXPECT_EQ(DialogText(Message), c.message);
        // An accepted switch belongs to the same link: the events show one start and one error
        // even when two requests were sent.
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
    // The same refusal is played for each service on a platform that offers it, once with Yes and
    // once with No. Only the path, the code and the texts differ; the switch itself has to behave
    // alike.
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
            // Ends the run of the previous round before its saves are deleted; in the first round
            // this comes before any StartRun of the test.
            EndRun();
            std::filesystem::remove_all(dataFolder / "saves");  // a fresh device each time
            log.Clear();
            backend.SetLinkReply({200, std::string(R"({"error":1,"code":")") + c.exists + "\"}"});
            backend.SetMergeReply({200, R"({"error":0,"merged":true,"localId":"other-account","password":"other-pw","saveData":""})"});
            StartRun(c.platform);
            // Calls pile up over the rounds, so the checks below compare with these counts. They
            // are taken after the start-up, which leaves its own requests out.
            const std::size_t links = backend.Calls(c.path).size(), signins = backend.Calls("/signin").size();
            SignInWith(c.service);
            // Facebook reports the start of a link and its caption follows. Google and Apple do
            // not, so their caption still shows the result of the login.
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
                // One call more, the link that was refused: saying no sends nothing further to the
                // backend.
                EXPECT_EQ(backend.Calls(c.path).size(), links + 1);
                EXPECT_EQ(User().LocalId, ownId);
                EXPECT_EQ(DialogPart(Title), nullptr);
                if (c.service == Service::Facebook) {
                    // Facebook has shown "Linking..." and needs an event to get out of it, so a no
                    // is reported as an error. The other two announced no link and have nothing to
                    // take back.
                    EXPECT_EQ(recorder.events.back(), "link error: Error");
                } else {
                    EXPECT_EQ(recorder.events.size(), eventsBefore);  // nothing reported
                    EXPECT_EQ(CaptionText(c.service), "Signed In");
                }
                continue;
            }
            const auto calls = backend.Calls(c.path);
            // An ASSERT, because the next lines index the two new calls: the refused link at
            // position links and the accepted switch right after it.
            ASSERT_EQ(calls.size(), links + 2);
            const nlohmann::json& first = calls[links].body;
            const nlohmann::json& merge = calls[links + 1].body;
            EXPECT_EQ(merge["merge"], true);
            EXPECT_EQ(merge["userId"], first["userId"]);
            // Facebook sends its token as tokenString, the other two as idToken. The nested
            // defaults pick whichever is present, so one line checks that the switch repeats the
            // token of the refused link.
            EXPECT_EQ(merge.value("tokenString", merge.value("idToken", "")), first.value("tokenString", first.value("idToken", "")));
            EXPECT_TRUE(log.Contains("User chose MERGE"));
            EXPECT_TRUE(log.Contains(c.worked));
            EXPECT_TRUE(log.Contains("New User LocalId: othe********"));  // the account's id, masked
            // The device now is the other account and signs in with the credential it was given.
            EXPECT_EQ(User().LocalId, "other-account");
            EXPECT_EQ(User().Password, "other-pw");
            const auto signin = backend.Calls("/signin");
            // The switch replaces the account on the device, and a new sign-in has to follow. The
            // last call is the one that must carry the new id and password.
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
    // The result goes from the library's thread to a later frame, from there into the identity and
    // the save, and then to the backend.
    StartRun(Kind::Android);
    EXPECT_EQ(CaptionText(Service::Google), "Sign In");
    ScriptGoogleSuccess();
    game.gameManager->OnClickGoogleLogin();
    // The library has finished on its own thread; nothing reads the result before the next frame.
    EXPECT_EQ(google->signIns, 1);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"login start: Signing In"});
    // Runs frames until the link has arrived; the result is picked up in one of these frames, not
    // in the click.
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
    // Still one: a click while signed in does not reach the library.
    EXPECT_EQ(google->signIns, 1);
    google->next.ImageUrl.clear();
    // Calls the identity directly, because the button would refuse. The cleared picture address
    // counts as nothing new, so it does not wipe the one already held.
    Identity().LoginGoogle();
    Settle([&] { return backend.Calls("/glink").size() == 2; });
    EXPECT_EQ(Identity().GIdentity().PictureUrl(), "https://pictures.example/grace.png");
}

// A sign-in may come without a name. Within one run the identity falls back on the name it already
// has; after a restart it has none, and then the names in the save must not be overwritten.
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

    // The same credential without a name; it takes effect at the next login, which reads the
    // script when its answer is delivered.
    apple->credential = AppleCredential(false);
    Identity().LoginApple();
    Settle([&] { return backend.Calls("/alink").size() == 2; });
    EXPECT_TRUE(log.Contains("APPLEID Name NOT available; skipping..."));
    EXPECT_EQ(backend.Calls("/alink").back().body["fullName"], "Grace Hopper");

    // After a restart the identity has no name at all; the player's saved name stays.
    EndRun();
    StartRun(Kind::IPhonePlayer);
    game.gameManager->OnClickAppleLogin();
    // The third call comes from the new run. Waiting for it makes sure that the login has been
    // handled before the names are checked.
    Settle([&] { return backend.Calls("/alink").size() == 3; });
    EXPECT_EQ(Identity().AIdentity().FullName(), "");
    EXPECT_EQ(User().Name, "Grace Hopper");
    EXPECT_EQ(Social().AppleFullName, "Grace Hopper");
    EXPECT_EQ(Social().AppleToken, APPLE_TOKEN);
}

// Each service words its failure in its own way: a cancelled Google login gets the plain message,
// a failed one adds the name and text of the inner failure, and Apple adds the name of its error
// code.
TEST_F(SignIn, PhoneSignInFailuresShowTheServicesMessageAndLeaveTheButtonAtSignIn) {
    using Status = GoogleSignIn::Result::Status;
    struct Case {
        const char* name;
        Kind platform;
        // Receives both scripts so that all cases fit one table; a case changes the one of its own
        // service and leaves the other alone.
        std::function<void(FakeGoogleSignIn::Script&, FakeAppleSignIn::Script&)> script;
        const char* message;
        const char* failedLog;
    } cases[] = {
        {"Google cancelled", Kind::Android, [](auto& g, auto&) { g.next = {}; g.next.status = Status::Cancelled; },
         "Unable to Link to Google.\nPlease try again.", "GOOG Login FAILED; Now what?"},
        {"Google failed", Kind::Android,
         [](auto& g, auto&) {
             // A result reset to its defaults counts as a failure, so only the inner failure has
             // to be filled in.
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
        // Set after the start and before the click, since the Google fake copies its next result
        // at the moment SignIn is called.
        c.script(*google, *apple);
        const Service service = c.platform == Kind::Android ? Service::Google : Service::Apple;
        service == Service::Google ? game.gameManager->OnClickGoogleLogin() : game.gameManager->OnClickAppleLogin();
        Settle([&] { return log.Contains(LogLevel::Error, c.failedLog); });
        EXPECT_EQ(DialogText(Title), "ERROR");
        EXPECT_EQ(DialogText(Message), c.message);
        EXPECT_EQ(CaptionText(service), "Sign In");
        Answer(OK);
    }
    // Covers all the cases at once, as the backend keeps its calls from run to run: a failed login
    // must not lead to a link request.
    EXPECT_TRUE(backend.Calls("/glink").empty());
    EXPECT_TRUE(backend.Calls("/alink").empty());
}
