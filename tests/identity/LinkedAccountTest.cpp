// Sign-in end to end: the game against the real tilvo-server, which verifies every identity
// with the fake provider (Facebook tokens through its token inspection, Google and Apple ID
// tokens against its published keys) before it binds one or switches a device to its account.
#include "ServerProcess.h"
#include "SignInFixture.h"

using namespace tilvo;
using namespace tilvo::testing;
using server::test::ServerProcess;
using server::test::TempDir;

namespace {

// Runs the game against a server process that checks identities with the fixture's provider. SetUp
// starts that server after the base fixture has set up the provider, and BackendUrl points each
// run at it. NewDevice ends the current run and starts another over an empty data folder, while
// the server and its accounts stay, so one test can play several devices. IdToken mints the tokens
// the phone fakes hand to the game.
class LinkedAccount : public SignInFixture {
protected:
    void SetUp() override {
        SignInFixture::SetUp();
        server = ServerProcess::ForGame(serverDir.Path(), {"--fb-graph-url", provider.GraphUrl(), "--fb-app-id", FB_APP_ID,
                                                           "--fb-app-secret", FB_APP_SECRET, "--google-jwks-url", provider.JwksUrl(),
                                                           "--google-client-id", GOOGLE_CLIENT_ID, "--apple-jwks-url", provider.JwksUrl(),
                                                           "--apple-client-id", APPLE_SERVICE_ID});
        // A fatal failure in SetUp keeps gtest from running the test body against a server that
        // has no port.
        ASSERT_GT(server->Port(), 0);
    }
    std::string BackendUrl() const override { return server->Url(); }

    // Another device: a data folder of its own, so another device id and a guest account of its own.
    void NewDevice(Kind platform = Kind::Desktop) {
        EndRun();
        // The counter gives device-1, device-2 and so on, so no two devices in a test share a
        // folder.
        const std::filesystem::path folder = dataFolder / ("device-" + std::to_string(++devices));
        std::filesystem::create_directories(folder);
        SaveManager::SetDataFolder(folder);
        StartRun(platform);
    }
    // An ID token the server can verify, or one signed with a key nobody published.
    std::string IdToken(const char* issuer, const char* audience, const std::string& subject, bool forged = false) {
        tilvo::test::FakeIdentityProvider::Claims claims;
        claims.Issuer = issuer;
        claims.Audience = audience;
        claims.Subject = subject;
        claims.Name = "Grace Hopper";
        // Both kinds are minted from the same claims, so issuer and audience are right even in a
        // forged token and its signature is what must give it away.
        return forged ? provider.MintForgedIdToken(claims) : provider.MintIdToken(claims);
    }

    int devices = 0;
    TempDir serverDir;
    std::unique_ptr<ServerProcess> server;
};

}  // namespace

TEST_F(LinkedAccount, FacebookLinksOnTheServerAndASecondDeviceSwitchesToThatAccountWithTheCredentialItIsGiven) {
    StartRun();
    SignInWithFacebook();
    EXPECT_EQ(CaptionText(Service::Facebook), "Linked");
    EXPECT_EQ(DialogPart(Title), nullptr);
    const std::string firstAccount = User().LocalId;

    NewDevice();
    // With equal ids the wait for firstAccount further down could pass without a switch.
    ASSERT_NE(User().LocalId, firstAccount);
    const std::string ownPassword = User().Password;
    SignInWithFacebook();
    EXPECT_EQ(DialogText(Title), "Account Merge");
    EXPECT_EQ(CaptionText(Service::Facebook), "Linking...");
    Answer(Yes);
    // The id alone is not enough: the device must also have signed in again as the account it
    // switched to.
    Settle([&] { return User().LocalId == firstAccount && User().logged; });
    // The device now holds a credential for the first account in place of its own guest password.
    EXPECT_NE(User().Password, ownPassword);
    EXPECT_EQ(DialogText(Message), "Successfully linked to your existing account!");
    EXPECT_EQ(CaptionText(Service::Facebook), "Linked");
    EXPECT_TRUE(log.Contains("Sign in succeeded"));
}

TEST_F(LinkedAccount, PhoneIdTokensLinkOnlyWhenTheServerCanVerifyThem) {
    struct Case {
        Service service;
        Kind platform;
        const char* issuer;
        const char* audience;
        const char* account;
    } cases[] = {
        {Service::Google, Kind::Android, tilvo::test::FakeIdentityProvider::GOOGLE_ISSUER, GOOGLE_CLIENT_ID, "Google"},
        {Service::Apple, Kind::IPhonePlayer, tilvo::test::FakeIdentityProvider::APPLE_ISSUER, APPLE_SERVICE_ID, "Apple"},
    };
    for (const Case& c : cases) {
        // Two services with two tokens each make four sign-ins, each on a new device, so an
        // earlier link cannot carry over.
        for (const bool forged : {false, true}) {
            SCOPED_TRACE(std::string(c.account) + (forged ? " forged" : " verified"));
            NewDevice(c.platform);
            // The subjects differ, for example "Google-player" and "Google-victim", so the forged
            // token names an identity the verified pass has not bound and the refusal is about the
            // token itself.
            const std::string subject = std::string(c.account) + (forged ? "-victim" : "-player");
            const std::string token = IdToken(c.issuer, c.audience, subject, forged);
            google->next = {};
            google->next.status = GoogleSignIn::Result::Status::Succeeded;
            google->next.UserId = subject;
            google->next.IdToken = token;
            google->next.DisplayName = "Grace Hopper";
            AppleSignIn::Credential credential;
            credential.User = subject;
            credential.IdentityToken.assign(token.begin(), token.end());
            apple->credential = credential;
            // Added by hand, so the log check in TearDown covers this token even if it never gets
            // into the saved social data.
            seen.push_back(token);
            // Taken before the click: the log may already hold answers from earlier passes, so the
            // wait is for the count to grow.
            const int answers = LinkAnswers(c.service);
            // Both fakes are scripted above, but one button is pressed, so the other credential
            // goes unused.
            c.service == Service::Google ? game.gameManager->OnClickGoogleLogin() : game.gameManager->OnClickAppleLogin();
            Settle([&] { return LinkAnswers(c.service) > answers; });
            if (forged) {
                EXPECT_EQ(DialogText(Message), std::string("Failed to link to your ") + c.account + " Account\nCode: LINK-EINVALID");
                EXPECT_EQ(CaptionText(c.service), "Error");
            } else {
                EXPECT_EQ(DialogPart(Title), nullptr);  // bound at once: no message, no LinkDone
                EXPECT_EQ(CaptionText(c.service), "Signed In");
            }
        }
    }
}
