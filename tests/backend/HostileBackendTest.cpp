// The game against a backend that answers like an attacker or a failing network would: a fake
// backend on loopback serves each hostile reply to the composed game scene, started as a player
// starts it. Nothing crashes, nothing hangs, no credential or unreadable save is kept from it.
#include "GameSceneFixture.h"
#include "LoopbackServer.h"
#include "ServerProcess.h"

#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "app/TestTheme.h"
#include "analytics/TilvoAnalytics.h"
#include "backend/ApiData.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUser.h"
#include "backend/TilvoUtilities.h"
#include "backend/UserUtils.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"
#include "stats/GameStatsManager.h"
#include "ui/DialogManager.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <functional>
#include <thread>

using namespace tilvo;
using engine::LogCapture;
using engine::LogLevel;
using server::test::TempDir;

namespace {

// The values go into the text unescaped, so a caller passes only characters that may stand in a
// JSON string. The reply reports error 0 in any case, so a refusal has to come from the check of
// the credentials.
std::string SignupReply(const std::string& password, const std::string& token, bool existing = false) {
    return R"({"error":0,"message":"","code":"","password":")" + password + R"(","token":")" + token +
           R"(","name":"guest-7","existing":)" + (existing ? "true" : "false") + "}";
}

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class HostileBackend : public tilvo::testing::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        Serve("/signup", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(SignupReply("sel.secret", "token-1"), "application/json");
        });
        backend.Routes().Post("/event", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(eventReply, "application/json");
        });
        backend.Routes().Get("/config", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(config, "application/json");
        });
        backend.Routes().Get("/mydata", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(myData, "application/octet-stream");  // not compressed on the way: large is large
        });
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        GameMaster::RestoreBuiltInSettings();
    }

    // Routes are looked up by this table, so a test can swap a reply before the server starts.
    void Serve(const std::string& path, Handler handler) {
        // A route is registered once per path, and its handler looks up the table on each request.
        // Serving the same path again therefore replaces the reply, even between two runs with the
        // server already up. Only POST paths go through here.
        const bool known = handlers.contains(path);
        handlers[path] = std::move(handler);
        if (!known) {
            backend.Routes().Post(path, [this, path](const httplib::Request& request, httplib::Response& response) {
                handlers.at(path)(request, response);
            });
        }
    }

    std::string BackendUrl() const override { return backend.Url(""); }
    void BeforeRun(engine::EngineRuntimeOptions& options) override {
        if (!started) backend.Start();
        started = true;
        options.Config.Url = config.empty() ? backend.Url("/no-config") : backend.Url("/config");
        options.Config.CacheFile = dir.Path() / "config-cache.json";
        options.Web.ApiCalls.DeadlineMs = 1500;  // the dripping reply is cut without a 30 s wait
    }

    // Fetched anew on each call and not kept, as the user data may be another object after a run
    // ends or the save manager is reset.
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }

    // The title and text of every message box open now.
    std::vector<std::string> OpenMessageBoxes() {
        std::vector<std::string> shown;
        auto* dialogs = player->GetScene().FindObjectOfType<DialogManager>();
        // A scene without a dialog manager or canvas counts as one with no boxes open.
        if (!dialogs || !dialogs->canvas) return shown;
        engine::GameObject& canvas = dialogs->canvas->GetGameObject();
        for (std::size_t i = 0; i < canvas.ChildCount(); ++i) {
            engine::GameObject& dialog = canvas.Child(i);
            // Only active dialogs are searched, and one that lacks either label at these paths is
            // passed over, so other kinds of dialog on the canvas do not get into the list.
            engine::GameObject* title = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Header/Title") : nullptr;
            engine::GameObject* message = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Body/Message") : nullptr;
            if (title && message) {
                // Joined as "title: text", the form in which the tests write the message they
                // expect.
                shown.push_back(title->GetComponent<engine::TextLabel>()->Text() + ": " + message->GetComponent<engine::TextLabel>()->Text());
            }
        }
        return shown;
    }

    TempDir dir;
    engine::test::LoopbackServer backend;
    std::map<std::string, Handler> handlers;
    bool started = false;
    std::string eventReply = R"({"error":0,"message":"","code":""})";
    std::string config;
    std::string myData = R"({"error":0,"message":"","code":"","scores":[]})";
};

struct HostileSignup {
    const char* name;
    Handler reply;
    std::string line;  // a line of the log that says what happened
};

TEST_F(HostileBackend, AHostileSignUpReplyIsRefusedAndLeavesAReadableAccountSave) {
    // One character over the bound, and still far below the limit for a whole reply, so it is the
    // credential check that has to stop it.
    const std::string tooLong(TilvoUtilities::MAX_CREDENTIAL_LENGTH + 1, 'p');
    const std::string refused = "RUSER Refused the sign-up reply: a credential is empty, longer than 512 characters or outside the "
                                "token alphabet, or the name is longer than 256";
    const auto json = [](std::string body) {
        return [body](const httplib::Request&, httplib::Response& response) { response.set_content(body, "application/json"); };
    };
    // Each reply is meant to fail at a different stage. The 60,000 brackets stay well under the
    // byte limit, so the nesting depth decides; the password of 2u << 20 bytes is twice that
    // limit, so the body is cut off before its credentials are looked at.
    std::vector<HostileSignup> cases{
        {"nested 30,000 deep", json(R"({"error":0,"password":)" + std::string(30'000, '[') + std::string(30'000, ']') + "}"),
         "JSON Refused a document nested deeper than 64 levels"},
        {"a password longer than the bound", json(SignupReply(tooLong, "token-1")), refused},
        {"a token outside the alphabet", json(SignupReply("sel.secret", "tok&authToken=x")), refused},
        {"an empty token", json(SignupReply("sel.secret", "")), refused},
        {"a reply larger than an API reply may be", json(SignupReply(std::string(2u << 20, 'p'), "token-1")),
         "Response body larger than 1048576 bytes"},
        {"dripped a byte a second",
         [this](const httplib::Request&, httplib::Response& response) {
             // Bytes go out at about 0, 1 and 2 seconds, so the connection is never idle for long
             // and only a deadline for the whole reply, 1.5 s here, ends it. The provider stops
             // when the client has hung up or the server is released, which lets the server shut
             // down.
             response.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
                 if (backend.Released() || !sink.write("{", 1)) return false;
                 std::this_thread::sleep_for(std::chrono::seconds(1));
                 return true;
             });
         },
         "Timeout"},
    };
    for (const HostileSignup& c : cases) {
        SCOPED_TRACE(c.name);
        Serve("/signup", c.reply);
        // Without the saves of the previous case the game has no account and must sign up again,
        // and the cleared log keeps that case's lines from satisfying this one.
        std::filesystem::remove_all(dataFolder / "saves");
        log.Clear();
        StartRun();
        const auto texts = log.Texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(c.line) != std::string::npos; }))
            << c.line;
        // Replies with readable but unacceptable credentials are reported by the refusal itself;
        // those that fail earlier, in transfer or parsing, by the general message.
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.line == refused ? refused : "User failed to sign up"));
        EXPECT_FALSE(User().logged);
        EXPECT_TRUE(User().Password.empty());
        EXPECT_TRUE(User().AuthToken.empty());
        // Saved on purpose after the failure, to show that the state left behind can be written
        // and is no damaged save.
        SaveManager::Current().Save(SaveManager::SAVE_NAME);
        EndRun();
        // The account save the run left is one the next start can read.
        EXPECT_TRUE(SaveManager::Current().DamagedCopies().empty());
        SaveManager::ResetForTests();
    }
}

TEST_F(HostileBackend, AnAccountSwitchToCredentialsOutOfBoundsIsRefused) {
    StartRun();
    ASSERT_TRUE(User().logged);
    // Copies, because User() returns the live data that a wrongly accepted switch would change.
    const std::string id = User().LocalId, password = User().Password;
    // The bad values are, in order, a password one over the bound, an id with "&" that would add a
    // parameter to a form body, an id one over the bound and an empty id. The other value of each
    // pair is acceptable, so one bad credential has to be enough.
    const std::pair<std::string, std::string> cases[] = {
        {"acc-2", std::string(TilvoUtilities::MAX_CREDENTIAL_LENGTH + 1, 'p')},
        {"acc-2&authToken=x", "sel.secret"},
        {std::string(TilvoUtilities::MAX_CREDENTIAL_LENGTH + 1, 'i'), "sel.secret"},
        {"", "sel.secret"},
    };
    for (const auto& [newId, newPassword] : cases) {
        EXPECT_FALSE(TilvoUser::Current().UpdateUser(newId, newPassword, "")) << newId.substr(0, 20);
        EXPECT_EQ(User().LocalId, id);
        EXPECT_EQ(User().Password, password);
    }
    // One line for each of the four cases, all with the same wording, so the log does not repeat
    // the credentials.
    EXPECT_EQ(log.Count("RUSER Refused the account switch reply: a credential is empty, longer than 512 characters or outside the "
                        "token alphabet, or the name is longer than 256"),
              4);
}

TEST_F(HostileBackend, ADamagedSaveIsKeptAsideAndThePlayerIsToldOnceInAMessageBox) {
    // The file has to lie in the save folder before the run starts, as the game reads it while
    // starting.
    std::filesystem::create_directories(dataFolder / "saves");
    std::ofstream(dataFolder / "saves" / "tilvo.local.save", std::ios::binary) << std::string(64, '\x5a');  // no key opens this
    const std::string told = "Saved Progress: Your saved progress could not be read.\nA copy was kept; the game starts afresh.";
    StartRun();
    const auto shown = OpenMessageBoxes();  // (the theme list this fake backend lacks has its own)
    EXPECT_EQ(std::count(shown.begin(), shown.end(), told), 1);
    ASSERT_EQ(SaveManager::Current().DamagedCopies().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(SaveManager::Current().DamagedCopies()[0]));
    EXPECT_TRUE(User().logged) << "the fresh start goes on as any first start";
    EndRun();
    // The second run uses the same data folder, which now holds the fresh save, so the message
    // must not come up again.
    StartRun();
    const auto again = OpenMessageBoxes();
    EXPECT_EQ(std::count(again.begin(), again.end(), told), 0) << "told once";
}

TEST_F(HostileBackend, TheEventReplyIsLoggedMaskedEscapedAndCapped) {
    // The reply has 6 bytes before the filling: "ok", the escape character and "[2J". With 5000
    // more that makes the 5006 bytes which the log line reports.
    eventReply = "ok\x1b[2J" + std::string(5000, 'x');
    StartRun();
    // The cap counts the reply's raw bytes: the escape character takes one of them although it is
    // printed as four characters. That leaves MaxLoggedReplyBytes - 6 for the letters, followed by
    // the mark for the cut and the full size.
    Settle([&] { return log.Count("Error: False; Text: ok\\x1b[2J" + std::string(engine::MaxLoggedReplyBytes - 6, 'x') + "... (5006 bytes)") > 0; });
    for (const std::string& line : log.Texts()) EXPECT_EQ(line.find('\x1b'), std::string::npos);
}

TEST_F(HostileBackend, AnEndpointFromTheConfigurationIsTakenOnlyOverHttps) {
    config = R"({"settings":{"feature.internal_backend.endpoint":"http://example.test:9",)"
             R"("feature.internal_analytics.endpoint":"https://analytics.example.test/e"}})";
    StartRun();
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "GAMEMASTER: Refused feature.internal_backend.endpoint from the configuration (https only): http://example.test:9"));
    EXPECT_EQ(TilvoApi::Current().Endpoint(), backend.Url(""));
    EXPECT_EQ(GameSettings::Current().internal_analytics_endpoint, "https://analytics.example.test/e");
    EXPECT_TRUE(User().logged) << "the run went on with the endpoint it had";
}

TEST_F(HostileBackend, ConfigurationValuesReachTheLogEscapedCappedAndWithoutTheirPassword) {
    // An experiment name that forges log lines and clears the terminal, 200 KB long; an endpoint
    // with its user and password.
    std::string assignment = "exp\\n[error] forged\\u001b[2J";
    assignment += std::string(200'000, 'a');
    config = R"({"assignmentId":")" + assignment + R"(","settings":{"feature.internal_backend.endpoint":"http://admin:hunter2@example.test:9/"}})";
    StartRun();
    EXPECT_TRUE(log.Contains("GameConfig Assignment ID: exp\\x0a[error] forged\\x1b[2J" + std::string(engine::MaxLoggedReplyBytes - 22, 'a') + "... (200022 bytes)"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "GAMEMASTER: Refused feature.internal_backend.endpoint from the configuration (https only): "
                                                "http://********@example.test:9/"));
    for (const std::string& line : log.Texts()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line.substr(0, 200);
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line.substr(0, 200);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line.substr(0, 200);
        EXPECT_LE(line.size(), engine::MaxLogLineBytes + 32);
    }
}

TEST_F(HostileBackend, MyDataBeyondTheReplyLimitLeavesTheStatisticsAsTheyWere) {
    // Replaces the default reply with one that marks the account as existing, whose statistics are
    // then fetched from /mydata.
    Serve("/signup", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(SignupReply("sel.secret", "token-1", true), "application/json");
    });
    std::string scores;
    // An entry takes at least 136 bytes, so 80,000 of them make more than 10 MB, about ten times
    // the limit. The entries are well formed; only the size of the reply is at fault.
    for (int i = 0; i < 80'000; ++i) {
        if (i) scores += ',';
        scores += R"({"boardId":"tilvo.board.cube2x2","gamemode":"Unlimited","themeId":"t)" + std::to_string(i) +
                  R"(","score":10,"moves":12,"score_time":50,"match_streak":3,"games":1})";
    }
    myData = R"({"error":0,"message":"","code":"","scores":[)" + scores + "]}";
    StartRun();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to get MyData"));
    EXPECT_TRUE(log.Contains("Response body larger than 1048576 bytes"));
    // A reply that breaks off at the limit must not be used in part, so not even the entries that
    // arrived in time show up.
    EXPECT_TRUE(User().gameStats->Stats.empty());
}

TEST_F(HostileBackend, AScoreListOfAThirdOfAMillionRecordsIsRefusedBeforeItIsParsed) {
    Serve("/signup", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(SignupReply("sel.secret", "token-1", true), "application/json");
    });
    myData = R"({"error":0,"message":"","code":"","scores":[)";
    while (myData.size() < 1'000'000) myData += "{},";
    myData.back() = ']';
    myData += "}";  // within the reply cap; parsed, it would hold the frame for half a second
    StartRun();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "JSON Refused a document of more than 16384 values"));
    EXPECT_TRUE(User().gameStats->Stats.empty());
    EXPECT_TRUE(User().logged);
}

}  // namespace

TEST(Endpoints, OnlyHttpsOrInADevelopmentBuildPlainHttpToThisMachine) {
    struct Case {
        const char* url;
        // The expected answers for a release and for a development build. In this table a URL
        // accepted in release is accepted in development too.
        bool release, development;
    };
    // The rows cover the scheme in any letter case, the whole 127.x.x.x range, localhost and the
    // IPv6 loopback. Credentials in the URL are refused even over https, and so is a URL without a
    // host.
    const Case cases[] = {
        {"https://api.example.test", true, true},
        {"HTTPS://api.example.test:8443/v1", true, true},
        {"http://api.example.test", false, false},
        {"http://127.0.0.1:8787", false, true},
        {"http://127.3.4.5", false, true},
        {"http://localhost:8787/x", false, true},
        {"http://[::1]:8787", false, true},
        {"http://127.evil.example", false, false},     // a name that merely begins like a loopback address
        {"http://127.0.0.1.evil.example", false, false},
        {"http://127.0.0.1@evil.example", false, false},  // the host is evil.example
        {"https://user:pw@api.example.test", false, false},
        {"ftp://api.example.test", false, false},
        {"", false, false},
        {"https://", false, false},
    };
    for (const Case& c : cases) {
        // The second argument says whether this is a development build, which is what opens plain
        // http to loopback addresses.
        EXPECT_EQ(GameMaster::IsAcceptableEndpoint(c.url, false), c.release) << c.url;
        EXPECT_EQ(GameMaster::IsAcceptableEndpoint(c.url, true), c.development) << c.url;
    }
}

TEST(Statistics, ARebuildTakesAtMostWhatTheBoardsModesAndThemesCanMake) {
    TempDir dir;
    SaveManager::SetDataFolder(dir.Path());
    SaveManager::ResetForTests();
    LogCapture log;
    std::vector<ApiData::Score> scores;
    for (int i = 0; i < 80'000; ++i) {
        ApiData::Score score;
        score.boardId = "tilvo.board.cube2x2";
        score.gamemode = "Unlimited";
        score.themeId = "t" + std::to_string(i);
        score.score = 10 + i % 7;
        score.games = 1;
        scores.push_back(score);
    }
    scores.push_back(scores[5]);  // the same entry again: merged, not one more
    scores.back().score = 999;
    const std::size_t limit = UserUtils::MaxStatisticsEntries();
    EXPECT_EQ(limit, 4u * 4u * std::max<std::size_t>(SaveManager::Current().GetLocalData().Themes.size(), 1));  // boards x modes, "Daily" one of them

    UserUtils::RebuildStatistics(scores);
    const std::vector<GameStats>& stats = SaveManager::Current().GetRemoteData().User->gameStats->Stats;
    ASSERT_EQ(stats.size(), limit);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "HS The backend sent " + std::to_string(80'000 - limit) + " scores beyond the " +
                                                    std::to_string(limit) + " entries its boards, modes and themes can make; left out"));
    for (std::size_t i = 0; i < stats.size(); ++i) EXPECT_EQ(stats[i].ThemeId, "t" + std::to_string(i));  // the reply's order
    const GameStats* fifth = SaveManager::Current().GetRemoteData().User->gameStats->Get(GameStatsManager::GetKey("tilvo.board.cube2x2", "Unlimited", "t5"));
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->BestScore, 999);
    SaveManager::ResetForTests();
}
