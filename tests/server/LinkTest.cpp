// Account links against a fake sign-in provider: the real binary on loopback. Nothing is bound
// or handed over unless the provider confirms the identity.
#include "BuildSettings.h"
#include "FakeIdentityProvider.h"
#include "PgCluster.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace tilvo::server::test;
using tilvo::test::FakeIdentityProvider;
using nlohmann::json;

namespace {

// The two client ids go to the server as flags and into minted tokens as the audience, so a token
// is accepted only while both uses share one constant.
const char* const GOOGLE_CLIENT = "google-web-client.apps.example";
const char* const APPLE_CLIENT = "com.example.tilvo";
const char* const FB_APP = "424242";
// Searched for later in the log and in the process's arguments, so it has to be a string that
// cannot turn up there by chance.
const char* const FB_SECRET = "fb-secret-never-logged";
// The board and theme must be the same in the posted score and in the leaderboard query, or the
// row looked for is on another board.
const char* const BOARD = "tilvo.board.cube2x2";
const char* const THEME = "tilvo.theme.food";

// What a device holds after signing up: the password is for /signin, the token goes out as
// authToken with links, scores and leaderboard reads.
struct Player {
    std::string LocalId;
    std::string Password;
    std::string Token;
};

// The parameter names the database engine. Members are public because
// SlowKeySetHoldsNoOneBeyondTheDeadline, a free function, uses Start, Log and _dir from outside
// the class.
class Links : public ::testing::TestWithParam<std::string> {
public:
    // Runs before each test, so every test works on a database of its own and may reuse ids such
    // as "victim". The skip returns from here at once and the test body is then not run.
    void SetUp() override {
        if (GetParam() == "postgresql") {
            std::string why;
            PgCluster* cluster = PgCluster::Shared(why);
            if (!cluster) GTEST_SKIP() << "PostgreSQL tests skipped: " << why;
            _db = cluster->CreateDatabase();
        } else {
            _db = "sqlite:" + (_dir.Path() / "tilvo.db").string();
        }
        // The fake has to know the same app id and secret that Start gives the server; with
        // another secret it refuses to inspect tokens, which the Facebook refusal test uses.
        _provider.SetFacebookApp(FB_APP, FB_SECRET);
    }

    // Every provider on, all three pointing at the fake; `extra` flags win.
    std::unique_ptr<ServerProcess> Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--db",           _db,           "--signup-rate",      "0",           "--google-client-id", GOOGLE_CLIENT,
                                      "--apple-client-id", APPLE_CLIENT, "--google-jwks-url", _provider.JwksUrl(), "--apple-jwks-url",
                                      _provider.JwksUrl(), "--fb-app-id", FB_APP,           "--fb-app-secret", FB_SECRET,  "--fb-graph-url",
                                      _provider.GraphUrl()};
        // Appended after the defaults, so a flag given twice has the caller's value last.
        args.insert(args.end(), extra.begin(), extra.end());
        // The log path is fixed because Log() reads it back. A second Start within one test shares
        // both this path and the database.
        return std::make_unique<ServerProcess>(args, _dir.Path() / "server.log");
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result. A reply without
    // "error" counts as -1 and fails; the missing password and token then become empty strings.
    static Player Signup(const ServerProcess& server, const std::string& localId) {
        const json reply = server.PostJson("/signup", {{"localId", localId}, {"version", "1.0"}, {"platform", "Android"}, {"authToken", ""}, {"environment", ""}});
        EXPECT_EQ(reply.value("error", -1), 0) << reply.dump();
        return Player{localId, reply.value("password", ""), reply.value("token", "")};
    }

    // The body the game sends to /glink or /alink (Apple: no picture, an authorisation code).
    static json IdTokenLink(const Player& p, const std::string& path, const std::string& userId, const std::string& token, bool merge,
                            const std::string& name = "Ada Player") {
        // The user id and the token are separate arguments so that a test can send an id the token
        // does not prove.
        json body = {{"localId", p.LocalId}, {"version", "1.0"}, {"platform", "Android"}, {"authToken", p.Token},
                     {"userId", userId},     {"idToken", token}, {"fullName", name},      {"merge", merge}};
        if (path == "/alink") body["authCode"] = "c0de";
        else body["pictureUrl"] = "https://pictures.example/ada.png";
        return body;
    }
    // The name and picture are values the server must not show: the leaderboard test expects those
    // of the provider instead, so a server that copied the request would fail it.
    static json FacebookLink(const Player& p, const std::string& userId, const std::string& token, bool merge) {
        return {{"localId", p.LocalId}, {"version", "1.0"},     {"platform", "Android"},  {"authToken", p.Token},          {"userId", userId},
                {"tokenString", token}, {"fullName", "A Name The Device Chose"}, {"pictureUrl", "https://tracker.example/x.png"}, {"merge", merge}};
    }

    // A valid set of claims for this subject. Issuer, expiry and key id keep the defaults of
    // Claims; the refusal cases start from here and spoil one of them.
    FakeIdentityProvider::Claims Google(const std::string& subject) const {
        FakeIdentityProvider::Claims c;
        c.Audience = GOOGLE_CLIENT;
        c.Subject = subject;
        c.Name = "Ada Google";
        c.Picture = "https://lh3.example/ada.png";
        return c;
    }

    // Posts a score first, since a player without one has no row to look at, then searches the
    // entries by localId. If no row matches, the result is a null json, on which the callers'
    // checks cannot pass.
    static json LeaderboardRow(const ServerProcess& server, const Player& p) {
        const json score = {{"localId", p.LocalId}, {"version", "1.0"}, {"platform", "Android"}, {"authToken", p.Token}, {"boardId", BOARD},
                            {"gameMode", "Unlimited"}, {"themeId", THEME}, {"moves", 12}, {"elapsed", 80.5}, {"score", 1830},
                            {"scoreAt", 638400000000000000LL}, {"matchStreak", 12}, {"mismatchStreak", 0}};
        EXPECT_EQ(server.PostJson("/score", score)["error"], 0);
        // Board, mode and theme repeat those of the score above. Note the spelling: the query
        // takes "gamemode", the posted body "gameMode".
        const json lb = server.Get("/leaderboard?localId=" + p.LocalId + "&version=1.0&authToken=" + p.Token + "&boardId=" + BOARD +
                                   "&gamemode=Unlimited&themeId=" + THEME);
        for (const auto& row : lb["scoreLB"]["entries"]) {
            if (row["localId"] == p.LocalId) return row;
        }
        return json();
    }

    // Reads the file as it is at the moment of the call, so call it after the requests of
    // interest. A file that cannot be opened gives an empty string, in which a search for a secret
    // finds nothing; pair such a search with one that must succeed.
    std::string Log() const {
        std::ifstream in(_dir.Path() / "server.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Holds the SQLite file, the log and the test clock. Servers are locals of the test bodies, so
    // they are gone before the directory and the provider are destroyed with the fixture.
    TempDir _dir;
    std::string _db;
    FakeIdentityProvider _provider;
};

// Runs the same story for each provider: the owner links, a second account is refused, then
// switches with merge, and a last attempt without merge shows that the identity still belongs to
// the owner.
TEST_P(Links, AnIdentityBoundElsewhereIsRefusedWithoutMergeAndHandsOverItsAccountWithMerge) {
    auto server = Start();
    // The body is a function, not a stored json, because the accounts are signed up only inside
    // the loop and every request gets a token issued for it.
    struct Case {
        const char* path;
        const char* exists;
        std::function<json(const Player&, bool)> body;
    };
    const Case cases[] = {
        {"/glink", "GLINK-EEXISTS", [&](const Player& p, bool merge) { return IdTokenLink(p, "/glink", "g-1", _provider.MintIdToken(Google("g-1")), merge); }},
        {"/alink", "ALINK-EEXISTS",
         [&](const Player& p, bool merge) {
             // Apple tokens need their own issuer and audience; with the Google defaults /alink
             // refuses them.
             FakeIdentityProvider::Claims c;
             c.Issuer = FakeIdentityProvider::APPLE_ISSUER;
             c.Audience = APPLE_CLIENT;
             c.Subject = "001234.apple.5678";
             return IdTokenLink(p, "/alink", c.Subject, _provider.MintIdToken(c), merge);
         }},
        {"/fblink", "FBLINK-EEXISTS",
         [&](const Player& p, bool merge) {
             return FacebookLink(p, "10001", _provider.IssueFacebookToken("10001", "Ada FB", FakeIdentityProvider::Now() + 3600), merge);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // c.path + 1 skips the leading slash: "/glink" gives "ownerglink" and "otherglink". The
        // path in the id keeps the accounts of the three cases apart, as they share one server.
        const Player owner = Signup(*server, std::string("owner") + (c.path + 1));
        const Player other = Signup(*server, std::string("other") + (c.path + 1));
        // ASSERT, because without this first binding there is no conflict for the steps below to
        // meet.
        ASSERT_EQ(server->PostJson(c.path, c.body(owner, false))["error"], 0);
        EXPECT_EQ(server->PostJson(c.path, c.body(owner, false))["error"], 0) << "linking again to the same account is no conflict";

        const json refused = server->PostJson(c.path, c.body(other, false));
        EXPECT_EQ(refused["error"], 1);
        EXPECT_EQ(refused["code"], c.exists);
        // A refusal must not carry a credential: the second account has not asked to switch yet.
        EXPECT_FALSE(refused.contains("password"));

        // The same identity, now with merge: the reply names the owner's account, not the one that
        // sent the request, and brings a password for it.
        const json merged = server->PostJson(c.path, c.body(other, true));
        ASSERT_EQ(merged["error"], 0) << merged.dump();
        EXPECT_EQ(merged["localId"], owner.LocalId);
        EXPECT_EQ(merged["merged"], true);
        const std::string password = merged["password"];
        // The switching device gets a password of its own. Replacing the owner's instead would
        // lock out the device that already uses it, hence the sign-in with both below.
        EXPECT_NE(password, owner.Password);
        // The device that switched signs in as the owner with the credential it was given; the owner's own still works.
        for (const std::string& pw : {password, owner.Password}) {
            const json signin = server->PostJson("/signin", {{"localId", owner.LocalId}, {"password", pw}, {"environment", ""}, {"saveData", ""}});
            EXPECT_EQ(signin["error"], 0) << signin.dump();
        }
        // Still a conflict for the second account: merge handed it access to the owner's account
        // but did not rebind the identity to its own.
        EXPECT_EQ(server->PostJson(c.path, c.body(other, false))["code"], c.exists) << "the merge moved nothing";
    }
    // A switch asked for an identity nobody holds (yet) binds it here and still hands the device a
    // working credential, of its own account: it would otherwise adopt an empty password.
    const Player alone = Signup(*server, "alone");
    const json own = server->PostJson("/glink", IdTokenLink(alone, "/glink", "g-free", _provider.MintIdToken(Google("g-free")), true));
    ASSERT_EQ(own["error"], 0) << own.dump();
    // "merged" tells the two outcomes of a merge request apart: false here, since the device stays
    // on its own account, true above, where it changed to another.
    EXPECT_EQ(own["merged"], false);
    EXPECT_EQ(own["localId"], alone.LocalId);
    EXPECT_EQ(server->PostJson("/signin", {{"localId", alone.LocalId}, {"password", own["password"]}, {"environment", ""}, {"saveData", ""}})["error"], 0);
}

// Two devices link one identity at the same moment: the unique key lets exactly one bind it.
TEST_P(Links, ConcurrentLinksOfOneIdentityBindItOnce) {
    auto server = Start();
    constexpr int DEVICES = 8;
    std::vector<Player> players;
    // All sign-ups finish before the first thread starts, so only the links race.
    for (int i = 0; i < DEVICES; ++i) players.push_back(Signup(*server, "racer-" + std::to_string(i)));
    // One token serves all eight devices; nothing but the binding itself can decide who wins.
    const std::string token = _provider.MintIdToken(Google("g-race"));
    // Sized before the threads start: each writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<json> replies(DEVICES);
    std::vector<std::thread> threads;
    for (int i = 0; i < DEVICES; ++i) {
        // i is captured by value, since the loop changes it while the threads run. The rest is
        // captured by reference and outlives the join.
        threads.emplace_back([&, i] { replies[i] = server->PostJson("/glink", IdTokenLink(players[i], "/glink", "g-race", token, false)); });
    }
    // The replies may be read only after every thread is joined.
    for (auto& t : threads) t.join();
    int bound = -1;
    int wins = 0;
    for (int i = 0; i < DEVICES; ++i) {
        if (replies[i]["error"] == 0) {
            ++wins;
            bound = i;
        } else {
            EXPECT_EQ(replies[i]["code"], "GLINK-EEXISTS") << replies[i].dump();
        }
    }
    // Also guards the index below: with no winner, bound would still be -1.
    ASSERT_EQ(wins, 1);
    // The loop includes the winner. Its repeated link must name its own account, and the seven
    // others must be led to that same one.
    for (int i = 0; i < DEVICES; ++i) {
        const json merged = server->PostJson("/glink", IdTokenLink(players[i], "/glink", "g-race", token, true));
        EXPECT_EQ(merged["localId"], players[bound].LocalId) << i;
    }
}

TEST_P(Links, ALinkedAccountsLeaderboardRowsShowTheIdentitysNameAndPicture) {
    auto server = Start();
    const Player google = Signup(*server, "lb-google");
    // The request carries "Ada Player" and another picture address, so the row checked below can
    // only match if the server took both from the token.
    ASSERT_EQ(server->PostJson("/glink", IdTokenLink(google, "/glink", "g-lb", _provider.MintIdToken(Google("g-lb")), false))["error"], 0);
    const json g = LeaderboardRow(*server, google);
    EXPECT_EQ(g["player"], "Ada Google");  // the token's name and picture, not the request's
    EXPECT_EQ(g["pictureUrl"], "https://lh3.example/ada.png");

    const Player fb = Signup(*server, "lb-fb");
    const std::string token = _provider.IssueFacebookToken("20002", "Ada FB", FakeIdentityProvider::Now() + 3600);
    ASSERT_EQ(server->PostJson("/fblink", FacebookLink(fb, "20002", token, false))["error"], 0);
    const json f = LeaderboardRow(*server, fb);
    EXPECT_EQ(f["player"], "Ada FB");  // the profile's, from Graph
    EXPECT_EQ(f["pictureUrl"], _provider.GraphUrl() + "/20002/picture?type=normal");  // the verified user's, never a URL the device chose

    // Apple gives the name only at the first sign-in; a later link without one keeps it. A name
    // sent loses its control characters and is cut to a row's length on a character boundary.
    const Player apple = Signup(*server, "lb-apple");
    FakeIdentityProvider::Claims c;
    c.Issuer = FakeIdentityProvider::APPLE_ISSUER;
    c.Audience = APPLE_CLIENT;
    c.Subject = "apple-lb";
    // The bell character must vanish, leaving "Ada Apple", 9 bytes. With the 40 accents, 80 bytes,
    // the name is 89 bytes long and has to be cut.
    std::string longName = "Ada\x07 Apple";
    std::string accents;
    for (int i = 0; i < 40; ++i) accents += "\xc3\xa9";  // "é", two bytes each
    longName += accents;
    ASSERT_EQ(server->PostJson("/alink", IdTokenLink(apple, "/alink", "apple-lb", _provider.MintIdToken(c), false, longName))["error"], 0);
    // The same account and identity again, with an empty name. If the server stored it as sent,
    // the row below would lose its name.
    ASSERT_EQ(server->PostJson("/alink", IdTokenLink(apple, "/alink", "apple-lb", _provider.MintIdToken(c), false, ""))["error"], 0);
    const json a = LeaderboardRow(*server, apple);
    // 54 bytes are 27 whole accents; one more would make the name 65 bytes long.
    EXPECT_EQ(a["player"], "Ada Apple" + accents.substr(0, 54));  // 9 + 27 accents: 63 bytes, not 64 with half a character
    // An Apple link sends no picture, so the row has an empty one.
    EXPECT_EQ(a["pictureUrl"], "");
}

// The generator names each run after its engine, for example
// Engines/Links.ConcurrentLinksOfOneIdentityBindItOnce/sqlite. Instantiation goes by fixture name,
// which is why Refusals is a class of its own: its tests are not repeated here.
INSTANTIATE_TEST_SUITE_P(Engines, Links, ::testing::Values("sqlite", "postgresql"), [](const auto& info) { return info.param; });

// Refusals do not depend on the engine: SQLite only.
class Refusals : public Links {};

// Each case sends user id "g-7" with a token that is wrong in one respect. The end of the test
// links "g-7" from a second account without merge, which would be a conflict if any of the refused
// requests had bound it.
TEST_P(Refusals, AnIdTokenThatDoesNotProveTheIdentityIsRefusedAndBindsNothing) {
    auto server = Start();
    const Player victim = Signup(*server, "victim");
    const Player later = Signup(*server, "later");
    const int64_t now = FakeIdentityProvider::Now();
    // Starts from claims that would be accepted and changes one, so a refusal can be put down to
    // that change alone.
    auto google = [&](const std::function<void(FakeIdentityProvider::Claims&)>& change) {
        FakeIdentityProvider::Claims c = Google("g-7");
        change(c);
        return c;
    };
    struct Case {
        const char* what;
        const char* path;
        std::string token;
    };
    // Audience and subject are right for Apple; only the issuer, left at its default, is wrong.
    // Further down the same claims pass once the issuer is corrected.
    FakeIdentityProvider::Claims appleForGoogleIssuer;
    appleForGoogleIssuer.Audience = APPLE_CLIENT;
    appleForGoogleIssuer.Subject = "g-7";
    // All tokens are minted before the loop and kept, because the log is searched for each of them
    // at the end. The expiry of 120 seconds ago lies beyond the leeway, the 30 seconds used after
    // the loop within it.
    const Case cases[] = {
        {"forged signature", "/glink", _provider.MintForgedIdToken(Google("g-7"))},
        {"another audience", "/glink", _provider.MintIdToken(google([](auto& c) { c.Audience = "someone-elses-client"; }))},
        {"expired past the leeway", "/glink", _provider.MintIdToken(google([&](auto& c) { c.ExpiresAt = now - 120; }))},
        {"subject is not the user id sent", "/glink", _provider.MintIdToken(google([](auto& c) { c.Subject = "g-8"; }))},
        {"another issuer", "/glink", _provider.MintIdToken(google([](auto& c) { c.Issuer = "https://issuer.example"; }))},
        {"alg none", "/glink", FakeIdentityProvider::MintUnsignedIdToken(Google("g-7"))},
        {"HS256 keyed with the public key", "/glink", _provider.MintHs256IdToken(Google("g-7"))},
        {"a kid nobody published", "/glink", _provider.MintIdToken(google([](auto& c) { c.Kid = "made-up"; }))},
        {"Google's issuer on the Apple path", "/alink", _provider.MintIdToken(appleForGoogleIssuer)},
        {"not a token", "/glink", "abc.def"},
    };
    for (const Case& c : cases) {
        const json reply = server->PostJson(c.path, IdTokenLink(victim, c.path, "g-7", c.token, false));
        EXPECT_EQ(reply["code"], "LINK-EINVALID") << c.what << reply.dump();
        // Again with merge: a token that proves nothing must not open the way to an account or a
        // password either.
        const json merge = server->PostJson(c.path, IdTokenLink(victim, c.path, "g-7", c.token, true));
        EXPECT_EQ(merge["code"], "LINK-EINVALID") << c.what;
        EXPECT_FALSE(merge.contains("password")) << c.what;
    }
    // Within the leeway still accepted, and by the account that was not refused: nothing was bound before.
    const std::string late = _provider.MintIdToken(google([&](auto& c) { c.ExpiresAt = now - 30; }));
    EXPECT_EQ(server->PostJson("/glink", IdTokenLink(later, "/glink", "g-7", late, false))["error"], 0);
    // The lambda works on a copy and is called on the spot, so the claims of the refused case stay
    // as they were.
    EXPECT_EQ(server->PostJson("/alink", IdTokenLink(later, "/alink", "g-7", _provider.MintIdToken([&] {
        auto c = appleForGoogleIssuer;
        c.Issuer = FakeIdentityProvider::APPLE_ISSUER;
        return c;
    }()), false))["error"], 0);

    const std::string log = Log();
    // A line that must be there, to show that the log was read and does cover links. Only then
    // does the absence of the tokens mean anything.
    EXPECT_NE(log.find("LINK google for account"), std::string::npos);
    for (const Case& c : cases) EXPECT_EQ(log.find(c.token), std::string::npos) << "a token reached the log: " << c.what;
}

// Two ways of having no keys: nobody listens at the Google address, while the Apple one is served
// by a fake that withholds its key set. The tokens themselves are good, so only the lack of keys
// can refuse them.
TEST_P(Refusals, AnUnreachableKeySetRefusesAndBindsNothing) {
    FakeIdentityProvider down;
    down.SetJwksAvailable(false);
    auto server = Start({"--google-jwks-url", tilvo::engine::test::LoopbackServer::UnusedUrl("/jwks"), "--apple-jwks-url", down.JwksUrl()});
    const Player p = Signup(*server, "nokeys");
    EXPECT_EQ(server->PostJson("/glink", IdTokenLink(p, "/glink", "g-9", _provider.MintIdToken(Google("g-9")), false))["code"], "LINK-EINVALID");
    FakeIdentityProvider::Claims c;
    c.Issuer = FakeIdentityProvider::APPLE_ISSUER;
    c.Audience = APPLE_CLIENT;
    c.Subject = "a-9";
    EXPECT_EQ(server->PostJson("/alink", IdTokenLink(p, "/alink", "a-9", _provider.MintIdToken(c), true))["code"], "LINK-EINVALID");
    // The Google attempt went to the unused address, so this counts the Apple fetch alone.
    EXPECT_EQ(down.JwksFetches(), 1);
    // A second try within the minute does not ask the provider again.
    EXPECT_EQ(server->PostJson("/alink", IdTokenLink(p, "/alink", "a-9", _provider.MintIdToken(c), false))["code"], "LINK-EINVALID");
    // A failed fetch counts towards the minute just as a successful one does; otherwise each link
    // would ask a provider that is down once more.
    EXPECT_EQ(down.JwksFetches(), 1);
}

// The user id sent is always "30003". Facebook tokens are opaque to the server, which has to ask
// the provider about them, so the cases vary what the fake knows of each token.
TEST_P(Refusals, AFacebookTokenThatInspectionDoesNotConfirmIsRefusedAndBindsNothing) {
    auto server = Start();
    const Player p = Signup(*server, "fb-victim");
    const int64_t hour = FakeIdentityProvider::Now() + 3600;
    const std::string withdrawn = _provider.IssueFacebookToken("30003", "Ada", hour);
    _provider.InvalidateFacebookToken(withdrawn);
    struct Case {
        const char* what;
        std::string token;
    };
    // Each token misses on one point: no longer valid, issued to app "999", expired 10 seconds
    // ago, belonging to user "30004", or never issued.
    const Case cases[] = {
        {"withdrawn", withdrawn},
        {"another app", _provider.IssueFacebookToken("30003", "Ada", hour, "999")},
        {"expired", _provider.IssueFacebookToken("30003", "Ada", FakeIdentityProvider::Now() - 10)},
        {"another user", _provider.IssueFacebookToken("30004", "Ada", hour)},
        {"unknown to the provider", "EAAFnot-a-token"},
    };
    for (const Case& c : cases) {
        const json reply = server->PostJson("/fblink", FacebookLink(p, "30003", c.token, false));
        EXPECT_EQ(reply["code"], "LINK-EINVALID") << c.what << reply.dump();
    }
    // Inspection that refuses our app's credentials, or that cannot be reached, confirms nothing either.
    const std::string good = _provider.IssueFacebookToken("30003", "Ada", hour);
    // Changes the secret on the provider's side only. The running server still presents the old
    // one, so the inspection is refused though the token is good.
    _provider.SetFacebookApp(FB_APP, "rotated-secret");
    EXPECT_EQ(server->PostJson("/fblink", FacebookLink(p, "30003", good, false))["code"], "LINK-EINVALID");
    // Must be put back before the link at the end, which needs a working inspection.
    _provider.SetFacebookApp(FB_APP, FB_SECRET);
    // A second server on the same database, so the player signed up on the first is known to it
    // and the refusal comes from the unreachable provider, not from the credentials.
    auto offline = Start({"--fb-graph-url", tilvo::engine::test::LoopbackServer::UnusedUrl("")});
    EXPECT_EQ(offline->PostJson("/fblink", FacebookLink(p, "30003", good, false))["code"], "LINK-EINVALID");

    const Player other = Signup(*server, "fb-other");
    // The very token refused twice above now passes, for another account: the refusals came from
    // the provider's state and left no binding behind.
    EXPECT_EQ(server->PostJson("/fblink", FacebookLink(other, "30003", good, false))["error"], 0) << "nothing was bound before";

    // The app secret reaches neither the log nor the process's visible arguments.
    std::ifstream cmdline("/proc/" + std::to_string(server->Pid()) + "/cmdline");
    // Linux separates the arguments in this file with NUL bytes. Reading through iterators keeps
    // them in the string, so the searches below cover every argument and not just the first.
    const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // Shows that the file was read and the flag is in it, so that the missing secret is a real
    // finding.
    EXPECT_NE(args.find("--fb-app-secret"), std::string::npos);
    EXPECT_EQ(args.find(FB_SECRET), std::string::npos);
    EXPECT_EQ(Log().find(FB_SECRET), std::string::npos);
    EXPECT_EQ(Log().find(good), std::string::npos);
}

TEST_P(Refusals, AProviderLeftUnsetAnswersUnavailableAndCredentialsComeFirst) {
    // Built directly, because Start would configure all three providers; here only Google is set.
    auto server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--db", _db, "--google-client-id", GOOGLE_CLIENT, "--google-jwks-url", _provider.JwksUrl()}, _dir.Path() / "server.log");
    const Player p = Signup(*server, "unset");
    // The token "t" is no valid token, yet the answer is not LINK-EINVALID: the missing
    // configuration is reported before the token is looked at.
    EXPECT_EQ(server->PostJson("/fblink", FacebookLink(p, "1", "t", false))["code"], "LINK-UNAVAILABLE");
    EXPECT_EQ(server->PostJson("/alink", IdTokenLink(p, "/alink", "1", "t", false))["code"], "LINK-UNAVAILABLE");
    // A real account with a wrong session token. The Google token sent with it is good, so the
    // error can only come from the account's credentials.
    Player stranger = p;
    stranger.Token = "not-the-token";
    EXPECT_EQ(server->PostJson("/glink", IdTokenLink(stranger, "/glink", "g-1", _provider.MintIdToken(Google("g-1")), false))["code"], "AUTH-EINVALID");
    // Would be 1 if the server checked the id token before the caller, since checking it needs the
    // key set.
    EXPECT_EQ(_provider.JwksFetches(), 0) << "an unauthenticated caller makes the server ask no provider";
}

// A key set that does not come, or comes a byte at a time: its fetch ends at the provider deadline
// (5 s), links that need it wait no longer, and meanwhile key ids already known are answered from
// the keys held and everyone else is served.
void SlowKeySetHoldsNoOneBeyondTheDeadline(Links& test, FakeIdentityProvider& provider, FakeIdentityProvider::JwksPace pace) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    const auto clock = test._dir.Path() / "clock";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server starts and reads it.
    std::ofstream(clock) << 0;
    auto server = test.Start({"--threads", "8", "--google-jwks-url", provider.JwksUrl(), "--clock-file", clock.string()});
    auto claims = [&](const std::string& subject, const std::string& kid) {
        FakeIdentityProvider::Claims c;
        c.Audience = GOOGLE_CLIENT;
        c.Subject = subject;
        c.Kid = kid;
        return c;
    };
    // Taken before the rotation, while it is still the current key; the links that must not wait
    // are signed under this id.
    const std::string knownKid = provider.CurrentKid();
    const Player first = Links::Signup(*server, "slow-keys-0");
    const json linked = server->PostJson("/glink", Links::IdTokenLink(first, "/glink", "g-slow-0", provider.MintIdToken(claims("g-slow-0", knownKid)), false));
    // This link makes the server fetch the key set while the provider still answers at once.
    // Without the keys it then holds, the later links with the known id would have to wait too.
    ASSERT_EQ(linked["error"], 0) << linked.dump() << test.Log();
    provider.RotateKey(false);  // tokens signed with the new key need a fetch
    // The first fetch happened at 0 on this clock. Left there, the server would not ask again
    // within the minute and would refuse the new key at once, and no link would ever wait.
    std::ofstream(clock) << 120;  // past the minute between fetches
    const std::string newKid = provider.CurrentKid();
    provider.SetJwksPace(pace, 1s, 30s);

    const auto slowFrom = Clock::now();
    std::vector<json> fetching(3);
    std::vector<Clock::time_point> answeredAt(3);
    std::vector<std::thread> links;
    for (size_t i = 0; i < fetching.size(); ++i) {
        // Signed up here rather than in the thread, so from the second round on a sign-up has to
        // succeed while an earlier link may already be waiting.
        const Player p = Links::Signup(*server, "slow-keys-new-" + std::to_string(i));
        const std::string subject = "g-new-" + std::to_string(i);
        // i, p and subject end with each round of the loop and are copied; the vectors, the server
        // and the provider live until the join.
        links.emplace_back([&, i, p, subject] {
            // A client of its own, for the long read timeout: a late answer must arrive and be
            // timed, not be cut off by the client.
            httplib::Client client("127.0.0.1", server->Port());
            client.set_read_timeout(60, 0);  // longer than any deadline of the server's
            const auto res = client.Post("/glink", Links::IdTokenLink(p, "/glink", subject, provider.MintIdToken(claims(subject, newKid)), false).dump(),
                                         "application/json");
            // Parsing is told not to throw, as an exception leaving a thread ends the whole
            // process. No reply becomes an empty object, reported below as "(no reply)".
            fetching[i] = res ? json::parse(res->body, nullptr, false) : json::object();
            answeredAt[i] = Clock::now();
        });
    }
    // Gives the three links time to reach the server and start the slow fetch, so that the
    // requests below really run beside it.
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 3; ++i) {
        // Taken before the sign-up, so the one second covers both requests.
        const auto sent = Clock::now();
        const Player p = Links::Signup(*server, "slow-keys-known-" + std::to_string(i));
        const std::string subject = "g-known-" + std::to_string(i);
        EXPECT_EQ(server->PostJson("/glink", Links::IdTokenLink(p, "/glink", subject, provider.MintIdToken(claims(subject, knownKid)), false))["error"], 0);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent), 1s) << "a sign-up and a link with a known key id";
    }
    for (auto& link : links) link.join();
    provider.SetJwksPace(FakeIdentityProvider::JwksPace::Answer);
    for (size_t i = 0; i < fetching.size(); ++i) {
        EXPECT_EQ(fetching[i].value("code", "(no reply)"), "LINK-EINVALID") << fetching[i].dump();
        // Ten seconds against a deadline of five leave room for the sign-ups and a slow machine,
        // yet fall well short of the 60 the client would wait.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(answeredAt[i] - slowFrom), 10s) << "a link waited for the key set beyond its deadline";
    }
    // A third fetch would mean that the waiting links each asked for themselves, or that a link
    // with the known id asked without need.
    EXPECT_EQ(provider.JwksFetches(), 2) << "one fetch for the first link, one for all those of the new key";
}

TEST_P(Refusals, AKeySetThatDoesNotAnswerHoldsNoOneBeyondItsDeadline) {
    // Serves the Google keys only; Start leaves Apple's at _provider, so the count of fetches
    // covers Google's alone. It also outlives the server, which the helper stops on returning.
    FakeIdentityProvider provider;
    if constexpr (!tilvo::build::DeveloperShortcuts) GTEST_SKIP() << "the test clock (--clock-file) exists only in developer builds";
    SlowKeySetHoldsNoOneBeyondTheDeadline(*this, provider, FakeIdentityProvider::JwksPace::Silent);
}

TEST_P(Refusals, AKeySetTrickledAByteASecondHoldsNoOneBeyondItsDeadline) {
    // Differs from silence in that data keeps coming: a timeout on each single read would not end
    // this fetch, only a limit on the whole of it does.
    FakeIdentityProvider provider;
    if constexpr (!tilvo::build::DeveloperShortcuts) GTEST_SKIP() << "the test clock (--clock-file) exists only in developer builds";
    SlowKeySetHoldsNoOneBeyondTheDeadline(*this, provider, FakeIdentityProvider::JwksPace::Trickle);
}

// SetUp reads the parameter, so these tests need one even though there is a single engine.
INSTANTIATE_TEST_SUITE_P(Sqlite, Refusals, ::testing::Values("sqlite"), [](const auto& info) { return info.param; });

}  // namespace
