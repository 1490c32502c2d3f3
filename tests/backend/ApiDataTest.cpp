// The wire records as the backend reads and writes them, without a server.
#include "backend/ApiData.h"
#include "backend/DeviceEnvironment.h"
#include "backend/Environment.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/serialization/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tilvo;
using nlohmann::json;

namespace {
// Reads with ordered_json because plain json sorts object keys. The list therefore shows the order
// in which the text was written, which is what the caller compares. Text that does not parse
// throws and fails the test.
std::vector<std::string> Keys(const std::string& text) {
    std::vector<std::string> keys;
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(text);
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}
}  // namespace

TEST(ApiData, RequestsWriteTheirBaseFieldsFirstAndUnsetStringsAsEmpty) {
    ApiData::SignupRequest signup;
    signup.localId = "device-1";
    // Serialized on its own first, so the field carries finished JSON text that is escaped once
    // more when the request around it is written. Reading it back therefore takes two parses, as
    // below.
    signup.environment = engine::ToJson(Environment::Current().GetEnvironment());
    const std::string text = engine::ToJson(signup);
    // The test sets only localId and environment, so version, platform and the empty authToken
    // must come from the record itself. The request's own field follows the four shared ones.
    EXPECT_EQ(Keys(text), (std::vector<std::string>{"localId", "version", "platform", "authToken", "environment"}));
    const json body = json::parse(text);
    EXPECT_EQ(body["authToken"], "");
    EXPECT_EQ(body["version"], Environment::AppVersion());
    EXPECT_EQ(body["platform"], Environment::PlatformName());
    // The environment is a string holding JSON text, not a nested object.
    ASSERT_TRUE(body["environment"].is_string());
    const json environment = json::parse(body["environment"].get<std::string>());
    EXPECT_EQ(environment["deeplink"], "");
    for (const char* key : {"version", "deeplink", "platform", "deviceModel", "deviceName", "resolution", "orientation", "safearea"})
        EXPECT_TRUE(environment[key].is_string()) << key;
}

TEST(ApiData, ScoreRequestNamesTheModeGameModeAndWritesTicksExactly) {
    ApiData::ScoreRequest request;
    request.gameMode = "Unlimited";
    request.elapsed = 83.52f;
    // At this size neighbouring doubles are 128 apart, so a detour through double would turn the
    // final 1 into 0. The check below finds the exact digits only if the value stays a 64-bit
    // integer throughout.
    request.scoreAt = 638'400'000'000'000'001;  // beyond 2^53
    const std::string text = engine::ToJson(request);
    EXPECT_NE(text.find("\"gameMode\":\"Unlimited\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"scoreAt\":638400000000000001"), std::string::npos) << text;
    // The float nearest 83.52 is about 83.519997. Writing it with a double's digits would miss
    // this text, so the writer has to use the short form of a float.
    EXPECT_NE(text.find("\"elapsed\":83.52"), std::string::npos) << text;
}

TEST(ApiData, RepliesReadTheirKeysAndIgnoreOthers) {
    auto scores = engine::FromJson<ApiData::MyDataResponse>(
        R"({"error":0,"message":"","code":"","extra":7,"scores":[{"boardId":"b","gamemode":"Unlimited","themeId":"t",)"
        R"("score":1830,"moves":12,"score_time":70.25,"match_streak":12,"games":2}]})");
    ASSERT_TRUE(scores);
    ASSERT_EQ(scores.Value()->scores.size(), 1u);
    const ApiData::Score& score = scores.Value()->scores[0];
    EXPECT_EQ(score.gamemode, "Unlimited");
    EXPECT_EQ(score.score, 1830);
    // 70.25 has an exact binary form, so comparing floats with == is sound here.
    EXPECT_EQ(score.score_time, 70.25f);
    EXPECT_EQ(score.games, 2);
    EXPECT_FALSE(scores.Value()->IsError());

    // Only error and code: three empty leaderboards, and a failure.
    auto boards = engine::FromJson<ApiData::LeaderboardResponse>(R"({"error":1,"code":"AUTH-EINVALID"})");
    // Absent keys are no parse failure: the result holds a record whose missing lists are empty.
    // The backend's own error travels inside that record and is asked for with IsError.
    ASSERT_TRUE(boards);
    EXPECT_TRUE(boards.Value()->IsError());
    for (const auto* board : {&boards.Value()->scoreLB, &boards.Value()->timeLB, &boards.Value()->moveLB})
        EXPECT_TRUE(board->entries.empty());

    // The other kind of failure: text that is not JSON gives no record at all, so callers must
    // test the result before they use Value.
    EXPECT_FALSE(engine::FromJson<ApiData::GenericResponse>("not json"));
}

TEST(ApiData, LeaderboardTypeNames) {
    // 4 and -1 lie just outside the named range on either side and must give the fallback name.
    const std::pair<int, const char*> cases[] = {{0, "Score"}, {1, "Time"}, {2, "Moves"}, {3, "Today"}, {4, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [type, name] : cases) {
        ApiData::Leaderboard board;
        board.lbType = type;
        EXPECT_EQ(board.GetTypeName(), name) << type;
    }
}

TEST(ApiData, QueryStringsAreConcatenatedWithoutEscaping) {
    EXPECT_EQ(ApiData::MyDataQuery("id", "1.0", "a-b_c"), "localId=id&version=1.0&authToken=a-b_c");
    // The space and the ampersand are in the inputs on purpose: both must come out exactly as they
    // went in.
    EXPECT_EQ(ApiData::LeaderboardQuery("id", "1.0", "tok", "tilvo.board.cube2x2", "Time Limited", "t&x"),
              "localId=id&version=1.0&authToken=tok&boardId=tilvo.board.cube2x2&gamemode=Time Limited&themeId=t&x");
    EXPECT_EQ(ApiData::BestScoresQuery("id", "tok"), "localId=id&authToken=tok");
    EXPECT_EQ(ApiData::ThemesQuery(), "");
}

TEST(DeviceEnvironment, OrientationAndResolutionFollowTheScreen) {
    // Screen is shared by the whole process and GetEnvironment reads it when called. Both records
    // are therefore taken first and the size is put back before the checks.
    engine::Screen::Set(1280, 720, 96);
    const DeviceEnvironment landscape = Environment::Current().GetEnvironment();
    engine::Screen::Set(720, 1280, 96);
    const DeviceEnvironment portrait = Environment::Current().GetEnvironment();
    engine::Screen::Set(1280, 720, 96);
    EXPECT_EQ(landscape.orientation, "LandscapeLeft");
    EXPECT_EQ(portrait.orientation, "Portrait");
    EXPECT_EQ(landscape.resolution, "1280 x 720");
    EXPECT_EQ(portrait.resolution, "720 x 1280");
    EXPECT_EQ(portrait.safearea, "(x:0.00, y:0.00, width:720.00, height:1280.00)");
}

// The device's facts as the platform layer hands them over: the safe area less the insets, the
// display's refresh rate and the link the game was opened with, in the record and in the dump.
TEST(DeviceEnvironment, CarriesTheSafeAreaRefreshRateAndLinkIntoRecordAndDump) {
    engine::Screen::Set(1000, 2000, 96);
    // The four insets differ so that a mix-up shows. The height becomes 2000 - 100 - 50 = 1850,
    // and y starts at the bottom inset, 50, since y counts upwards from the lower edge.
    engine::Screen::SetSafeAreaInsets({.left = 0, .bottom = 50, .right = 0, .top = 100});
    Environment::SetRefreshRate(60);
    Environment::SetOpenUrl("tilvo://play?board=cube2x2");
    engine::LogCapture log;
    const DeviceEnvironment env = Environment::Current().GetEnvironment();
    // Dump has to run while the insets, rate and link are still set, and after the capture began,
    // or the lines checked below would be missing.
    Environment::Current().Dump();
    engine::Screen::SetSafeAreaInsets({});
    Environment::SetRefreshRate(0);
    Environment::SetOpenUrl("");
    // Taken on the same 1000 x 2000 screen after the three facts were cleared, so any difference
    // from the first record comes from them alone.
    const DeviceEnvironment plain = Environment::Current().GetEnvironment();
    engine::Screen::Set(1280, 720, 96);

    EXPECT_EQ(env.safearea, "(x:0.00, y:50.00, width:1000.00, height:1850.00)");
    EXPECT_EQ(env.resolution, "1000 x 2000 @ 60Hz");
    EXPECT_EQ(env.deeplink, "tilvo://play?board=cube2x2");
    // Worked from the insets: the top edge is 50 + 1850 = 1900, and the centre is 1000 / 2 = 500
    // by 50 + 1850 / 2 = 975.
    for (const char* line : {"URL: tilvo://play?board=cube2x2", "Resolution: 1000 x 2000 @ 60Hz", "Dimensions: 1000x2000",
                             "SafeArea wh: 1000x1850", "SafeArea pos: 0x50", "SafeArea min: 0x50", "SafeArea max: 1000x1900",
                             "SafeArea center: 500x975"})
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, line)) << line;
    EXPECT_EQ(plain.safearea, "(x:0.00, y:0.00, width:1000.00, height:2000.00)") << "no insets: the whole screen";
    EXPECT_EQ(plain.resolution, "1000 x 2000") << "an unknown rate is left out";
    EXPECT_EQ(plain.deeplink, "");
}
