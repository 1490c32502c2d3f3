// The analytics composite and its two sinks, in a scene with a WebHelper and no network: the
// internal sink's posts show in its log lines, the engine sink's events in a recording service.
#include "analytics/AnalyticsService.h"
#include "analytics/TilvoAnalytics.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUser.h"
#include "backend/WebHelper.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "model/GameMaster.h"
#include "persistence/SaveManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using namespace tilvo;
using engine::LogCapture;

namespace {

struct Recorded {
    std::string Name;  // "standard:GameStart", "standard:GameOver" or the custom name
    AnalyticsValues Values;
};

// Takes the place of the engine's analytics service and keeps each event with its values, so tests
// can check order, names and types.
class RecordingService : public AnalyticsService {
public:
    void StandardEvent(Standard kind, const AnalyticsValues& values) override {
        // A Standard kind other than GameStart is recorded as GameOver.
        events.push_back({kind == Standard::GameStart ? "standard:GameStart" : "standard:GameOver", values});
    }
    void CustomEvent(const std::string& name, const AnalyticsValues& values) override { events.push_back({name, values}); }
    std::vector<Recorded> events;
};

// Gives each test its own data folder, reset singletons and a headless scene whose runtime has
// networking off. `service` is registered by address, so TearDown has to unregister it before the
// fixture goes.
class Analytics : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("tilvo-analytics-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        SaveManager::SetDataFolder(folder);
        SaveManager::ResetForTests();
        // TearDown does not restore the settings, so what EachSinkFollowsItsOwnSetting switched
        // off is put back here; the test endpoint is set after this, so that the restore cannot
        // overwrite it.
        GameMaster::RestoreBuiltInSettings();
        GameSettings::Current().internal_backend_endpoint = "http://backend.test";
        TilvoApi::Current().Init();
        TilvoUser::ResetForTests();
        TilvoAnalytics::ResetForTests();
        engine::Services::Set<AnalyticsService>(&service);
        player = std::make_unique<engine::HeadlessPlayer>(0.05f);
        runtime = std::make_unique<engine::EngineRuntime>(player->GetScene(), engine::EngineRuntimeOptions{.Network = false});
        if (withHelper) player->GetScene().CreateObject("WebHelper").AddComponent<WebHelper>();
    }
    void TearDown() override {
        TilvoAnalytics::ResetForTests();
        TilvoUser::ResetForTests();
        engine::Services::Clear<AnalyticsService>(&service);
        // The runtime was built on the player's scene, so it goes before the player.
        runtime.reset();
        player.reset();
        SaveManager::ResetForTests();
        std::filesystem::remove_all(folder);
    }

    // The bodies the internal sink posted, in order, as it logs them just before the post (the
    // request's own line is masked, which does not keep the member order).
    std::vector<nlohmann::ordered_json> Posted() const {
        std::vector<nlohmann::ordered_json> out;
        const auto lines = log.Texts();
        // A body counts only when the very next line is its DOPOST line, so the last line, with
        // nothing after it, is no candidate.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].rfind("{\"Time\":", 0) == 0 && lines[i + 1].rfind("DOPOST http://backend.test/event ", 0) == 0)
                out.push_back(nlohmann::ordered_json::parse(lines[i]));
        return out;
    }
    std::vector<std::string> EngineNames() const {
        std::vector<std::string> names;
        for (const auto& e : service.events) names.push_back(e.Name);
        return names;
    }

    // Makes six reports. The tests expect six posts from the internal sink but five events from
    // the engine sink, which records nothing for AppStart().
    void ReportEverything() {
        TilvoAnalytics& analytics = TilvoAnalytics::Current();
        analytics.AppStart();
        analytics.GameStart("tilvo.board.cube2x2", "tilvo.theme.food", "Unlimited");
        analytics.GameResume("tilvo.board.cube2x2", "tilvo.theme.food", "Unlimited");
        analytics.GameEnd("tilvo.board.cube2x2", "tilvo.theme.animals", "Unlimited", 83.52f, 4, 10, 1234, 3);
        // The theme id holds & and = to show that the data string is built without escaping: it
        // comes out as themeId=a&b=c.
        analytics.GameAbort("b", "a&b=c", "Time Limited", 1.5f, 0, 1, 0, 0);
        analytics.Options();
    }

    bool withHelper = true;
    LogCapture log;
    RecordingService service;
    std::filesystem::path folder;
    std::unique_ptr<engine::HeadlessPlayer> player;
    std::unique_ptr<engine::EngineRuntime> runtime;
};

// Checks the posted bodies against the call order of ReportEverything(), then searches the whole
// captured log for the unmasked user id, and last counts the failed posts.
TEST_F(Analytics, TheInternalSinkPostsEveryEventInOrderWithItsQueryStyleData) {
    ReportEverything();
    const auto posted = Posted();
    // Has to stop the test on a mismatch: the loop below indexes expected[] up to posted.size(),
    // so a seventh body would read past its end.
    ASSERT_EQ(posted.size(), 6u);
    const std::pair<const char*, const char*> expected[] = {
        {"app_start", ""},
        {"game_start", "boardId=tilvo.board.cube2x2&themeId=tilvo.theme.food&mode=Unlimited"},
        {"game_resume", "boardId=tilvo.board.cube2x2&themeId=tilvo.theme.food&mode=Unlimited"},
        {"game_end",
         "boardId=tilvo.board.cube2x2&themeId=tilvo.theme.animals&mode=Unlimited&elapsed=83.52&matches=4&moves=10&score=1234&matchStreak=3"},
        {"game_abort", "boardId=b&themeId=a&b=c&mode=Time Limited&elapsed=1.5&matches=0&moves=1&score=0&matchStreak=0"},
        {"options_change", "music=True&effects=True&mvolume=0.25&evolume=0.5&spinspeed=5"},
    };
    const std::string user = TilvoUser::Current().Id();
    for (std::size_t i = 0; i < posted.size(); ++i) {
        std::vector<std::string> keys;
        for (const auto& item : posted[i].items()) keys.push_back(item.key());
        // ordered_json keeps members as written, so this compares their order as well; plain
        // nlohmann::json would sort the keys.
        EXPECT_EQ(keys, (std::vector<std::string>{"Time", "Name", "User", "Data"}));
        EXPECT_EQ(posted[i]["Name"], expected[i].first);
        EXPECT_EQ(posted[i]["Data"], expected[i].second) << expected[i].first;
        EXPECT_EQ(posted[i]["User"], engine::MaskLocalId(user));  // the account's id, masked in the log
        EXPECT_TRUE(posted[i]["Time"].is_number_integer());
    }
    for (const std::string& line : log.Texts()) EXPECT_EQ(line.find(user), std::string::npos) << line;
    // Without a network the post fails; the callback only logs it.
    player->Step(2);
    // One failure for each of the six posts.
    EXPECT_EQ(log.Count("Error: True; Text: Web requests are not available"), 6);
}

// Runs the same six reports under three combinations of the two settings and compares what reaches
// each sink.
TEST_F(Analytics, EachSinkFollowsItsOwnSetting) {
    struct Case {
        bool internal, engine;
        std::size_t posts;
        std::vector<std::string> engineEvents;
    };
    const std::vector<std::string> all{"standard:GameStart", "game_resume", "standard:GameOver", "game_abort", "options_change"};
    const Case cases[] = {
        {true, true, 6, all},
        {false, true, 0, all},
        {true, false, 6, {"options_change"}},  // the options event goes to the engine whatever the setting
    };
    for (const Case& c : cases) {
        // Clearing both records lets a case count only its own events. The analytics object is not
        // reset between cases, so a changed setting has to take effect on one already in use.
        log.Clear();
        service.events.clear();
        GameSettings::Current().internal_analytics = c.internal;
        GameSettings::Current().engine_analytics = c.engine;
        ReportEverything();
        EXPECT_EQ(Posted().size(), c.posts) << c.internal << c.engine;
        EXPECT_EQ(EngineNames(), c.engineEvents) << c.internal << c.engine;
    }
}

// The two sinks name a field differently: the elapsed seconds are `time` here and `elapsed` in the
// posted data.
TEST_F(Analytics, TheEngineSinkPassesTypedValuesUnderItsOwnKeys) {
    ReportEverything();
    ASSERT_EQ(service.events.size(), 5u);
    // With nothing recorded for AppStart(), index 2 is the game end, after game start and resume;
    // index 4 below is the options event.
    const AnalyticsValues& end = service.events[2].Values;
    std::vector<std::string> keys;
    for (const auto& [key, value] : end) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"boardId", "themeId", "mode", "time", "matches", "moves", "score", "matchStreak"}));
    // std::get throws when the variant holds another type, so these lines check the type too:
    // moves is 32-bit, score 64-bit.
    EXPECT_EQ(std::get<std::string>(end[1].second), "tilvo.theme.animals");
    EXPECT_EQ(std::get<float>(end[3].second), 83.52f);
    EXPECT_EQ(std::get<std::int32_t>(end[5].second), 10);
    EXPECT_EQ(std::get<std::int64_t>(end[6].second), 1234);
    const AnalyticsValues& options = service.events[4].Values;
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options[0].first, "music");
    EXPECT_TRUE(std::get<bool>(options[0].second));
    EXPECT_EQ(std::get<float>(options[4].second), 5.0f);
}

class AnalyticsWithoutHelper : public Analytics {
protected:
    void SetUp() override {
        // Set before the base SetUp, which reads it to decide whether to create the WebHelper.
        withHelper = false;
        Analytics::SetUp();
    }
};

TEST_F(AnalyticsWithoutHelper, TheInternalSinkWarnsOnceAndStaysSilent) {
    ReportEverything();
    // Six events are reported, yet the internal sink accounts for only one of the two lines: its
    // warning does not repeat with each event.
    EXPECT_EQ(log.Count("Failed to find WebHelper"), 2);  // the user's and the internal sink's look-ups
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(service.events.size(), 5u);  // the engine sink is unaffected
}

}  // namespace
