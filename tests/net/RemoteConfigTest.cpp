/*
 * Tests how RemoteConfig fetches a settings document, keeps a copy on disk and falls back when a
 * fetch fails. A loopback server plays the backend and is switched between the good document and
 * several kinds of failure, while PollUntil drives WebRequests on the test's thread so that
 * completions are delivered. The fixture gives each test a folder of its own for the cached copy.
 * Whether that copy exists before a failing fetch decides if the result counts as Cached or
 * Default.
 */
#include "LoopbackServer.h"
#include "PollUntil.h"

#include "engine/core/Log.h"
#include "engine/services/RemoteConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

using namespace tilvo::engine;
using tilvo::engine::test::LoopbackServer;
using tilvo::engine::test::PollUntil;

namespace {

// Six settings covering text, booleans, an integer and a fraction. The dots are part of flat key
// names, which is why "feature.internal_backend" can hold a boolean while a longer key starts with
// the same text.
constexpr const char* Document = R"({"assignmentId":"exp-42","settings":{"default.theme":"tilvo.theme.space",)"
                                 R"("feature.internal_backend":false,"feature.internal_backend.endpoint":"https://api.example.test",)"
                                 R"("3p.playfab":true,"retry.count":3,"ui.scale":1.25}})";

// Fields hands each member to the visitor under its name, and the server sees them as "user.level"
// and "user.name". The space and ampersand in the name would garble the query if they were sent
// unescaped.
struct UserAttributes {
    static constexpr std::string_view ClassName = "userAttributes";
    std::int32_t level = 3;
    std::string name = "ann & bo";
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("level", self.level);
        field("name", self.name);
    }
};
struct AppAttributes {  // what the game sends: a record without fields
    static constexpr std::string_view ClassName = "appAttributes";
    template <class Self, class Visit>
    static void Fields(Self&, Visit&&) {}
};

enum class Failure { ServerDown, Status500, NotJson, NoSettings, Stalls, TooDeep, TooLarge };

// A configuration whose settings nest 15,000 levels deep: copying it would overflow the stack.
std::string DeepDocument() {
    // Brackets are balanced, so this is well-formed JSON and only its depth can be the reason to
    // refuse it.
    return R"({"settings":{"default.theme":)" + std::string(15'000, '[') + std::string(15'000, ']') + "}}";
}

// The backend's "/config", switchable between serving the document and each way of failing.
class ConfigServer {
public:
    ConfigServer() {
        // The handler runs on a server thread and captures this, so the object must stay where it
        // was built.
        _server.Routes().Get("/config", [this](const httplib::Request& request, httplib::Response& response) {
            // Written on the server's thread; the test reads it only once its fetch has completed.
            LastQuery = {request.get_param_value("user.level"), request.get_param_value("user.name")};
            // Mode 4 has no case of its own and lands in the default branch, which stalls.
            switch (Mode.load()) {
                case 0: response.set_content(Document, "application/json"); break;
                case 1: response.status = 500; response.set_content(R"({"error":1})", "application/json"); break;
                case 2: response.set_content("<html>maintenance</html>", "text/html"); break;
                case 3: response.set_content(R"({"assignmentId":"x"})", "application/json"); break;
                case 5: response.set_content(DeepDocument(), "application/json"); break;
                // 300u << 10 is 307,200 characters, past the 262,144-byte limit the test expects
                // in the error.
                case 6: response.set_content(R"({"settings":{"a":")" + std::string(300u << 10, 'a') + "\"}}", "application/octet-stream"); break;
                default: _server.WaitForRelease(std::chrono::seconds(60)); break;  // outlasts the test's polling
            }
        });
        _server.Start();
        _downUrl = LoopbackServer::UnusedUrl("/config");
    }
    // Choosing a URL also switches the server's mode, so call it right before the fetch it is
    // meant for: a later call changes what every "/config" request gets, whichever URL was handed
    // out earlier. Null selects the good document.
    std::string Url(Failure* failure) {
        if (!failure) {
            Mode = 0;
            return _server.Url("/config");
        }
        switch (*failure) {
            case Failure::Status500: Mode = 1; break;
            case Failure::NotJson: Mode = 2; break;
            case Failure::NoSettings: Mode = 3; break;
            case Failure::TooDeep: Mode = 5; break;
            case Failure::TooLarge: Mode = 6; break;
            default: Mode = 4; break;
        }
        // ServerDown also sets mode 4, but its URL leads to a port where nothing listens, so the
        // handler never runs.
        return *failure == Failure::ServerDown ? _downUrl : _server.Url("/config");
    }

    std::atomic<int> Mode{0};
    std::pair<std::string, std::string> LastQuery;

private:
    LoopbackServer _server;
    std::string _downUrl;
};

class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run in parallel processes out of each other's
        // folders. Removing the folder first clears what an aborted run with the same id may have
        // left.
        _folder = std::filesystem::temp_directory_path() /
                  ("tilvo-remote-config-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_folder);
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }

    // Two calls give the same cache path within a test, which is how a later service finds an
    // earlier one's copy. The 300 ms time-out keeps the stalling case short.
    RemoteConfigSettings Settings(std::string url) const {
        RemoteConfigSettings settings;
        settings.Url = std::move(url);
        settings.CacheFile = RemoteConfigSettings::CacheFileIn(_folder / "data");
        settings.TimeoutMs = 300;
        return settings;
    }

    // One run of the game's start-up: fetch, wait for the notification, hand back the service.
    std::unique_ptr<RemoteConfig> Fetch(WebRequests& web, std::string url, std::vector<ConfigResponse>* heard = nullptr) {
        auto config = std::make_unique<RemoteConfig>(web, Settings(std::move(url)));
        // Subscribed before the fetch starts, because a fetch without a URL notifies inside
        // FetchConfigs itself. The callback keeps the raw pointer, so the vector has to outlive
        // the returned service.
        config->Subscribe([heard](const ConfigResponse& response) {
            if (heard) heard->push_back(response);
        });
        config->FetchConfigs(UserAttributes{}, AppAttributes{});
        // A non-fatal check: if polling runs into its limit, the test is marked failed but still
        // receives the service.
        EXPECT_TRUE(PollUntil(web, [&] { return !config->IsFetching(); }));
        return config;
    }

    std::filesystem::path _folder;
    ConfigServer _server;  // before the clients, so it outlives their connections
    // Declared last, so destroyed first, while the server is still there.
    WebRequests _web;
};

// A missing file reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(RemoteConfigTest, AFetchedDocumentIsRemoteAndIsKeptForLaterRuns) {
    // Built by hand instead of through Fetch, because the checks below look at the state between
    // FetchConfigs and the first Poll.
    auto config = std::make_unique<RemoteConfig>(_web, Settings(_server.Url(nullptr)));
    std::vector<ConfigResponse> heard;
    int unsubscribedCalls = 0;
    config->Subscribe([&](const ConfigResponse& response) { heard.push_back(response); });
    const int gone = config->Subscribe([&](const ConfigResponse&) { ++unsubscribedCalls; });
    config->Unsubscribe(gone);

    config->FetchConfigs(UserAttributes{}, AppAttributes{});
    EXPECT_TRUE(config->IsFetching());
    EXPECT_TRUE(heard.empty()) << "completion waits for the frame's Poll";
    ASSERT_TRUE(PollUntil(_web, [&] { return !heard.empty(); }));

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Origin, ConfigOrigin::Remote);
    EXPECT_EQ(heard[0].Status, ConfigRequestStatus::Success);
    EXPECT_EQ(heard[0].AssignmentId, "exp-42");
    EXPECT_EQ(config->AssignmentId(), "exp-42");
    EXPECT_EQ(config->GetString("default.theme", "tilvo.theme.food"), "tilvo.theme.space");
    EXPECT_EQ(unsubscribedCalls, 0);
    // The integer arrives as text, and the name is intact after escaping and decoding.
    EXPECT_EQ(_server.LastQuery, (std::pair<std::string, std::string>{"3", "ann & bo"}));

    // Only the path is wanted here, and it does not depend on the URL.
    const auto cacheFile = Settings("").CacheFile;
    // Parsing without exceptions turns a missing or damaged copy into a discarded value, so the
    // comparison fails instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(cacheFile), nullptr, false), nlohmann::json::parse(Document));
    EXPECT_FALSE(std::filesystem::exists(cacheFile.string() + ".tmp"));
}

TEST_F(RemoteConfigTest, TypedReadsGiveTheValueOrTheDefault) {
    const auto config = Fetch(_web, _server.Url(nullptr));
    ASSERT_EQ(config->Origin(), ConfigOrigin::Remote);

    using Value = std::variant<bool, std::int32_t, float, std::string>;
    // The type held in Default selects the getter, so one key can be read as several types:
    // "retry.count" with default 9 goes through GetInt and gives 3, with 0.5f through GetFloat and
    // gives 3.0.
    struct Case {
        std::string Key;
        Value Default;
        Value Expected;
    };
    const std::vector<Case> cases{
        {"default.theme", std::string("tilvo.theme.food"), std::string("tilvo.theme.space")},
        {"feature.internal_backend", true, false},
        {"3p.playfab", false, true},
        {"retry.count", 9, 3},
        {"ui.scale", 0.5f, 1.25f},
        {"retry.count", 0.5f, 3.0f},                             // an integer reads as a float
        {"feature.internal_backend.endpoint", std::string(), std::string("https://api.example.test")},
        {"absent.key", true, true},                              // missing: the default, for every type
        {"absent.key", 7, 7},
        {"absent.key", 0.75f, 0.75f},
        {"absent.key", std::string("fallback"), std::string("fallback")},
        {"default.theme", true, true},                           // the wrong type: the default
        {"ui.scale", 7, 7},
        {"retry.count", std::string("text"), std::string("text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        // The visitor is instantiated for each alternative, and if constexpr keeps only the
        // matching getter. The explicit Value return type is needed since std::visit demands the
        // same result type from all of them.
        const Value read = std::visit(
            [&](const auto& fallback) -> Value {
                using T = std::decay_t<decltype(fallback)>;
                if constexpr (std::is_same_v<T, bool>) return config->GetBool(c.Key, fallback);
                if constexpr (std::is_same_v<T, std::int32_t>) return config->GetInt(c.Key, fallback);
                if constexpr (std::is_same_v<T, float>) return config->GetFloat(c.Key, fallback);
                if constexpr (std::is_same_v<T, std::string>) return config->GetString(c.Key, fallback);
            },
            c.Default);
        // Variants compare the held type as well as the value. Exact float equality works because
        // 0.5, 0.75 and 1.25 have exact binary forms.
        EXPECT_EQ(read, c.Expected);
    }
    EXPECT_TRUE(config->HasKey("3p.playfab"));
    EXPECT_FALSE(config->HasKey("absent.key"));
    // The document's six settings; "assignmentId" lies outside them, and reading absent keys above
    // added none.
    EXPECT_EQ(config->GetKeys().size(), 6u);
}

TEST_F(RemoteConfigTest, AFailedFetchIsCachedWithACopyFromAnEarlierRunElseDefault) {
    const std::vector<std::pair<std::string, Failure>> failures{{"server down", Failure::ServerDown},
                                                                {"status 500", Failure::Status500},
                                                                {"not JSON", Failure::NotJson},
                                                                {"no settings object", Failure::NoSettings},
                                                                {"stalls past the fetch's own time-out", Failure::Stalls},
                                                                {"nested 15,000 deep", Failure::TooDeep},
                                                                {"larger than a configuration may be", Failure::TooLarge}};
    // Copies each pair, so that &failure is the non-const pointer Url() takes.
    for (auto [name, failure] : failures) {
        for (const bool earlierRun : {true, false}) {
            SCOPED_TRACE(name + (earlierRun ? ", with a copy" : ", without a copy"));
            // Without this, the copy left by the previous round would turn a "without a copy" case
            // into Cached.
            std::filesystem::remove_all(_folder);
            if (earlierRun) {
                // The service dies at the end of this statement, so only the file carries over to
                // the next one. This must precede the failing Url() call, which switches the
                // server's mode.
                ASSERT_EQ(Fetch(_web, _server.Url(nullptr))->Origin(), ConfigOrigin::Remote);
            }

            std::vector<ConfigResponse> heard;
            const auto config = Fetch(_web, _server.Url(&failure), &heard);

            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].Status, ConfigRequestStatus::Failed);
            EXPECT_FALSE(heard[0].Error.empty());
            // The 300 ms time-out ends the fetch, while the handler keeps waiting until the server
            // stops; httplib's other worker threads answer the cases that follow.
            if (failure == Failure::Stalls) {
                EXPECT_NE(heard[0].Error.find("Timeout"), std::string::npos) << heard[0].Error;
            }
            if (failure == Failure::TooLarge) {
                EXPECT_EQ(heard[0].Error, "Response body larger than 262144 bytes");
            }
            if (failure == Failure::TooDeep) {
                EXPECT_EQ(heard[0].Error, "The configuration is nested deeper than 64 levels");
            }
            // The failed fetch must leave the earlier copy usable. The defaults passed here differ
            // from the stored values, so a default returned by mistake would show.
            if (earlierRun) {
                EXPECT_EQ(heard[0].Origin, ConfigOrigin::Cached);
                EXPECT_EQ(heard[0].AssignmentId, "exp-42");
                EXPECT_EQ(config->GetString("default.theme", "tilvo.theme.food"), "tilvo.theme.space");
                EXPECT_FALSE(config->GetBool("feature.internal_backend", true));
            } else {
                EXPECT_EQ(heard[0].Origin, ConfigOrigin::Default);
                EXPECT_EQ(heard[0].AssignmentId, "");
                EXPECT_FALSE(config->HasKey("default.theme"));
                EXPECT_EQ(config->GetString("default.theme", "tilvo.theme.food"), "tilvo.theme.food");
            }
        }
    }
}

TEST_F(RemoteConfigTest, AnUnreadableCopyOrNoUrlGivesDefault) {
    const auto cacheFile = Settings("").CacheFile;
    // Settings() only names the path, so the folder has to exist before a file can be written into
    // it.
    std::filesystem::create_directories(cacheFile.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // fetch looks for it.
    std::ofstream(cacheFile) << "{\"settings\": [truncated";
    Failure down = Failure::ServerDown;
    EXPECT_EQ(Fetch(_web, _server.Url(&down))->Origin(), ConfigOrigin::Default);
    {
        LogCapture log;
        // Unlike the truncated text this is valid JSON, so the depth limit has to catch it in the
        // cached copy as it does in a response. The log is captured to show that the copy was
        // noticed and refused, not simply absent.
        std::ofstream(cacheFile, std::ios::trunc) << DeepDocument();
        EXPECT_EQ(Fetch(_web, _server.Url(&down))->Origin(), ConfigOrigin::Default);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "REMOTECONFIG Ignoring the cached configuration " + cacheFile.string() +
                                                        ": The configuration is nested deeper than 64 levels"));
    }

    // Removes the bad copy, leaving neither a URL nor a file to read.
    std::filesystem::remove_all(_folder);
    RemoteConfig config(_web, Settings(""));
    std::vector<ConfigResponse> heard;
    config.Subscribe([&](const ConfigResponse& response) { heard.push_back(response); });
    config.FetchConfigs(UserAttributes{}, AppAttributes{});
    // No Poll has run: without a URL there is no request to wait for, so the single notification
    // must already have come from within FetchConfigs.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Origin, ConfigOrigin::Default);
    EXPECT_EQ(heard[0].Status, ConfigRequestStatus::Failed);
}
