// The game's web calls beside the backend helper, each under the limits of its kind, against a
// hostile server on loopback: a picture for the URL cache, the desktop Facebook login's token
// exchange and Graph request, and the debug screen's connection check. A reply over its cap, a
// reply that never finishes and a redirect to another origin each end as a failure the caller
// reports, with the reason in its log line; nothing is ever sent to the other origin.
#include "app/Screenshot.h"
#include "app/TestTheme.h"
#include "assets/UrlCache.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Services.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/ui/TextLabel.h"
#include "identity/DesktopFacebookLogin.h"
#include "identity/IdentitySettings.h"
#include "persistence/SaveManager.h"
#include "persistence/SocialData.h"
#include "screens/DebugScreen.h"

#include "LoopbackServer.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace tilvo;
using namespace tilvo::engine;

namespace {

// The token exchange and the Graph request are two steps of one sign-in. They are separate values
// so that a fault can be put on either step while the other answers well.
enum class Caller { Thumbnail, TokenExchange, GraphMe, Probe };
// None is the working reply, used to show that a call succeeds before it is broken.
enum class Fault { None, OverCap, NeverFinishes, RedirectElsewhere };

constexpr int TEST_DEADLINE_MS = 500;  // the real 30 s, shortened so a case does not wait for it

// Runs while the fixture's members are initialised, before SetUp creates the data folder, so it
// writes straight into the temporary directory.
std::string PngBytes() {
    const auto path = std::filesystem::temp_directory_path() / ("tilvo-webcall-" + std::to_string(::getpid()) + ".png");
    std::string why;
    EXPECT_TRUE(SavePng(GenerateTestPicture(1, 16), path.string(), why)) << why;
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

// Two loopback servers play the parts: one answers the game's calls with the chosen fault, the
// other stands for a foreign origin and counts whatever reaches it. A test sets the caller and the
// fault, then makes the call and looks at its result and its log line.
class WebCalls : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("tilvo-webcall-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The folder is set before the reset, so whatever the save manager loads or writes from
        // here on belongs to this test and not to the player's real data.
        SaveManager::SetDataFolder(folder);
        SaveManager::ResetForTests();

        hostile.Routes().Get("/thumb.png", [this](const httplib::Request&, httplib::Response& res) {
            Answer(Caller::Thumbnail, res, picture, "image/png");
        });
        hostile.Routes().Post("/oauth/access_token", [this](const httplib::Request&, httplib::Response& res) {
            Answer(Caller::TokenExchange, res, R"({"access_token":"tok-7","expires_in":3600})", "application/json");
        });
        hostile.Routes().Get("/me", [this](const httplib::Request&, httplib::Response& res) {
            Answer(Caller::GraphMe, res, R"({"id":"fb-7"})", "application/json");
        });
        hostile.Routes().Get("/health", [this](const httplib::Request&, httplib::Response& res) { Answer(Caller::Probe, res, "ok", "text/plain"); });
        // Registered for GET and POST alike, since a 307 keeps the method: a followed token
        // exchange would arrive here as a POST, a followed picture request as a GET.
        const auto taken = [this](const httplib::Request&, httplib::Response& res) {
            ++elsewhereReached;
            res.set_content("taken", "text/plain");
        };
        elsewhere.Routes().Get("/taken", taken);
        elsewhere.Routes().Post("/taken", taken);
        hostile.Start();
        elsewhere.Start();

        // Comes after the servers have started, because the settings are built from the address of
        // the running server.
        identity = IdentitySettings::ForProvider(hostile.Url(""));
        identity.FacebookAppId = "tilvo-test-app";
        // The service registry is given a pointer to this fixture's member, so TearDown has to
        // clear it before the fixture is destroyed.
        Services::Set<IdentitySettings>(&identity);
        // The probe's address is a static that outlives the test, so it is kept here and put back
        // in TearDown.
        savedProbe = DebugScreen::URL;
        // Empties the list of URLs to open. The sign-in expects to find exactly one, and a
        // leftover from an earlier test would be counted too.
        Platform::TakeUrlsToOpen();
    }
    void TearDown() override {
        DebugScreen::URL = savedProbe;
        Services::Clear<IdentitySettings>(&identity);
        // Both servers stop while the members their handlers read still exist. Stopping also ends
        // a reply that is still dripping, since its provider asks whether the server has been
        // released.
        hostile.Stop();
        elsewhere.Stop();
        // The player quits before the save data is reset and its folder removed, so anything the
        // scene does on quitting still finds them in place.
        player.Quit();
        SaveManager::ResetForTests();
        std::filesystem::remove_all(folder);
    }

    // Static because it is called while the runtime member is being initialised. Both kinds of
    // call get the short deadline, as pictures and API calls have separate limits.
    static EngineRuntimeOptions ShortDeadlines() {
        EngineRuntimeOptions options;
        options.Web.ApiCalls.DeadlineMs = TEST_DEADLINE_MS;
        options.Web.PictureCalls.DeadlineMs = TEST_DEADLINE_MS;
        return options;
    }

    // The route of the caller under test answers with the fault; the others answer as they should.
    void Answer(Caller route, httplib::Response& res, const std::string& good, const char* type) {
        // A fault applies to the route under test and to no other. With GraphMe and OverCap, for
        // example, the token exchange still returns its token, so the sign-in gets as far as the
        // Graph request before it fails.
        const Fault now = route == caller ? fault.load() : Fault::None;
        if (now == Fault::OverCap) {
            // One byte over the cap is the smallest body that must be refused: 1048577 bytes for
            // an API call, 8388609 for a picture.
            res.set_content(std::string(Cap(route) + 1, 'x'), "application/octet-stream");
        } else if (now == Fault::NeverFinishes) {
            // A byte every 50 ms: never slow enough for the stall limit, only the deadline ends it.
            res.set_chunked_content_provider(type, [this](std::size_t, httplib::DataSink& sink) {
                // Returning false ends the reply, either because the server is stopping or because
                // the client has closed the connection after its deadline. At this pace about ten
                // bytes go out within 500 ms, far below any size cap.
                if (hostile.Released() || !sink.write(" ", 1)) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return true;
            });
        } else if (now == Fault::RedirectElsewhere) {
            res.status = 307;  // a POST would be sent again, body and all, wherever it leads
            res.set_header("Location", elsewhere.Url("/taken"));
        } else {
            res.set_content(good, type);
        }
    }
    // In bytes, 8388608 for a picture and 1048576 for the rest. The same numbers appear in the
    // expected log text, so they must match the limits the runtime uses.
    static std::size_t Cap(Caller route) { return route == Caller::Thumbnail ? 8u << 20 : 1u << 20; }

    // Scheme, host and port without a path, the form in which a refused redirect is reported.
    std::string Origin(const engine::test::LoopbackServer& server) const { return "http://127.0.0.1:" + std::to_string(server.Port()); }
    // Builds the exact text expected in the log. The size depends on the current caller, so the
    // caller has to be set before this is used.
    std::string Reason(Fault f) const {
        switch (f) {
            case Fault::OverCap: return "Response body larger than " + std::to_string(Cap(caller)) + " bytes";
            case Fault::NeverFinishes: return "Timeout: no complete reply within the deadline of " + std::to_string(TEST_DEADLINE_MS) + " ms";
            case Fault::RedirectElsewhere: return "Redirect to " + Origin(elsewhere) + " refused: only " + Origin(hostile) + " is followed";
            case Fault::None: break;
        }
        return "";
    }

    // The extra step runs before the player's own in each frame. A sign-in needs it because the
    // login is a local object that nothing in the scene ticks.
    void RunUntil(const std::function<bool()>& done, const std::function<void()>& eachFrame = [] {}) {
        const auto frame = [&] {
            eachFrame();
            player.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        ASSERT_TRUE(engine::test::WaitUntil(done, frame, std::chrono::seconds(20))) << "the call never ended";
    }

    // Asks for the thumbnail; true when the cache reported a failure.
    bool FetchThumbnail(UrlCache::Value* got = nullptr) {
        // A new cache for each call. The URL is the same under every fault, and an entry kept from
        // the call before would answer without a request.
        auto& cache = player.GetScene().CreateObject("UrlCache").AddComponent<UrlCache>();
        bool answered = false, failed = false;
        cache.GetEntry(hostile.Url("/thumb.png"), UrlCache::EntryType::Texture, [&](bool error, const UrlCache::Value* value) {
            answered = true;
            failed = error;
            // The value is copied out, so a test can look at the texture after the callback has
            // returned.
            if (value && got) *got = *value;
        });
        RunUntil([&] { return answered; });
        return failed;
    }

    // A browser sign-in answered at once by the "browser"; true when it ended signed out.
    bool SignInWithFacebook() {
        SaveManager::Current().GetRemoteData().Social->FBToken.clear();  // the case before may have signed in
        DesktopFacebookLogin login;
        login.Init({}, {});
        // The login is ticked once between its set-up and the request to sign in.
        login.Tick();
        bool ended = false;
        login.LogInWithReadPermissions({"public_profile"}, [&] { ended = true; });
        const std::vector<std::string> opened = Platform::TakeUrlsToOpen();
        EXPECT_EQ(opened.size(), 1u);
        // Without exactly one URL there is nothing to parse, so this counts as signed out, and the
        // failed expectation above has already marked the test.
        if (opened.size() != 1) return true;
        httplib::Params query;
        // Everything after the question mark is split into names and decoded values, so the
        // redirect address can be used as it stands.
        httplib::detail::parse_query_text(opened[0].substr(opened[0].find('?') + 1), query);
        const std::string redirect = query.find("redirect_uri")->second;  // "http://127.0.0.1:<port>/"
        httplib::Client browser(redirect.substr(0, redirect.size() - 1));
        // Plays the browser coming back from the provider, with the state from the opened URL
        // returned unchanged. Get blocks this thread and the ticks begin after it, so the login's
        // listener has to reply without being ticked.
        EXPECT_TRUE(browser.Get("/?code=c-1&state=" + query.find("state")->second));
        RunUntil([&] { return ended; }, [&] { login.Tick(); });
        return !login.IsLoggedIn();
    }

    // The connection check; true when it found no connection.
    bool CheckConnection() {
        GameObject& o = player.GetScene().CreateObject("Debug");
        auto& screen = o.AddComponent<DebugScreen>();
        screen.DebugText = &o.AddComponent<TextLabel>();
        // Set before PrePush, which starts the check, so the request goes to the test's server.
        DebugScreen::URL = hostile.Url("/health");
        screen.PrePush();
        const auto endsWith = [&](const std::string& last) { return screen.DebugText->Text().ends_with(last); };
        // The label may hold other lines above, so the ending alone is compared. The check is over
        // once the waiting text is no longer last.
        RunUntil([&] { return !endsWith("Checking connection..."); });
        // Requires one of the two known outcomes, so that some third text is not taken for a
        // working connection.
        EXPECT_TRUE(endsWith("Active Connection found.") || endsWith("NO Connection found.")) << screen.DebugText->Text();
        return endsWith("NO Connection found.");
    }

    // Makes the call that reaches the chosen route and returns true when its caller reported a
    // failure. Both sign-in steps go through the same sign-in; which of them breaks is decided in
    // Answer.
    bool Call() {
        switch (caller) {
            case Caller::Thumbnail: return FetchThumbnail();
            case Caller::TokenExchange:
            case Caller::GraphMe: return SignInWithFacebook();
            case Caller::Probe: return CheckConnection();
        }
        return false;
    }

    std::filesystem::path folder;
    HeadlessPlayer player{1.0f / 60.0f};
    // Declared after the player because it is built from the player's scene, and members are
    // initialised in the order of their declaration.
    EngineRuntime runtime{player.GetScene(), ShortDeadlines()};
    engine::test::LoopbackServer hostile, elsewhere;
    IdentitySettings identity;
    std::string savedProbe;
    std::string picture = PngBytes();
    // The test changes these between calls while handlers read them on the server's threads, hence
    // the atomics.
    std::atomic<Caller> caller{Caller::Thumbnail};
    std::atomic<Fault> fault{Fault::None};
    std::atomic<int> elsewhereReached{0};
};

}  // namespace

TEST_F(WebCalls, EveryCallerReportsAFailureWithItsReasonForEachBrokenLimit) {
    // One row per caller: the level and the opening of its log line differ, while the reason
    // behind it has the same wording for all.
    struct Row {
        Caller who;
        const char* name;
        LogLevel level;
        std::string line;  // the caller's own line, followed by the reason
    };
    const Row rows[] = {
        {Caller::Thumbnail, "thumbnail", LogLevel::Error, "URLCACHE "},
        {Caller::TokenExchange, "token exchange", LogLevel::Warning, "FB Browser sign-in refused: the token endpoint failed: "},
        {Caller::GraphMe, "Graph me", LogLevel::Warning, "FB Browser sign-in refused: the Graph API failed: "},
        {Caller::Probe, "connection check", LogLevel::Info, "DEBUGSCR No connection: "},
    };
    for (const Row& row : rows) {
        caller = row.who;
        // The working call comes first. Without it, a caller that fails for an unrelated reason
        // would look as if it had respected each limit.
        fault = Fault::None;
        EXPECT_FALSE(Call()) << row.name << " works against the server answering as it should";
        for (const Fault f : {Fault::OverCap, Fault::NeverFinishes, Fault::RedirectElsewhere}) {
            SCOPED_TRACE(std::string(row.name) + ", " + Reason(f));
            fault = f;
            // A new capture for each fault, so a line logged under the previous one cannot satisfy
            // this check.
            LogCapture log;
            EXPECT_TRUE(Call()) << "reported as a failure";
            // The prefix and the reason have to stand in one line at the right level, such as
            // "DEBUGSCR No connection: Response body larger than 1048576 bytes".
            EXPECT_TRUE(log.Contains(row.level, row.line + Reason(f)));
        }
    }
    // Checked once at the end because the counter adds up over all callers and faults.
    EXPECT_EQ(elsewhereReached, 0) << "no request, and no sign-in body, went on to the other origin";
}

TEST_F(WebCalls, APictureLargerThanAnApiReplyStillArrives) {
    // Two MiB of padding puts the reply over the 1 MiB cap of an API call and well under the 8 MiB
    // of a picture, so it arrives only if the picture's own limit is applied.
    picture += std::string(2u << 20, '\0');  // past the picture's end: decoders stop at it
    caller = Caller::Thumbnail;
    UrlCache::Value got;
    EXPECT_FALSE(FetchThumbnail(&got));
    ASSERT_NE(got.texture, nullptr);
    EXPECT_EQ(got.texture->Width(), 16);
}

TEST_F(WebCalls, ASignInThatReachedTheCodeExchangeStillEndsWithinItsTimeLimit) {
    // The token endpoint drips its reply, and the sign-in's time limit passes before the request's deadline.
    caller = Caller::TokenExchange;
    fault = Fault::NeverFinishes;
    // A token left from an earlier sign-in could make the login count as signed in, which would
    // spoil the check at the end.
    SaveManager::Current().GetRemoteData().Social->FBToken.clear();
    DesktopFacebookLogin login;
    login.Init({}, {});
    login.Tick();
    bool ended = false;
    login.LogInWithReadPermissions({"public_profile"}, [&] { ended = true; });
    const std::vector<std::string> opened = Platform::TakeUrlsToOpen();
    ASSERT_EQ(opened.size(), 1u);
    httplib::Params query;
    httplib::detail::parse_query_text(opened[0].substr(opened[0].find('?') + 1), query);
    const std::string redirect = query.find("redirect_uri")->second;
    httplib::Client browser(redirect.substr(0, redirect.size() - 1));
    ASSERT_TRUE(browser.Get("/?code=c-1&state=" + query.find("state")->second));
    LogCapture log;
    // The time limit must pass while the exchange is under way, so the test waits for the log line
    // that announces it. Moving the clock earlier would test a sign-in still waiting for its
    // browser.
    RunUntil([&] { return log.Contains("FB Exchanging the code at " + hostile.Url("/oauth/access_token")); }, [&] { login.Tick(); });

    // One second past the limit, counted from now. The sign-in began a little earlier, so it is
    // over its limit by at least that second.
    const Ticks later = Clock::UtcNowTicks() + DesktopFacebookLogin::LOGIN_TIME_LIMIT + TicksPerSecond;
    // Moves the clock instead of waiting. It is set for a single Tick and put back straight after,
    // so the frames that follow run on real time.
    Clock::SetUtcNow([later] { return later; });
    login.Tick();
    Clock::SetUtcNow(nullptr);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(login.IsLoggedIn());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "FB Browser sign-in refused: the sign-in took longer than its time limit"));
    // The request's own end, later, finds the sign-in over.
    RunUntil([&] { return runtime.GetWebRequests()->InFlight() == 0; }, [&] { login.Tick(); });
    // A sign-in that has ended must not report a second reason when its request fails afterwards.
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "FB Browser sign-in refused: the token endpoint failed: "));
}
