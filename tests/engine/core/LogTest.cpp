#include "engine/core/Credentials.h"
#include "engine/core/Culture.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <set>

using namespace tilvo::engine;

TEST(Log, PositionalPlaceholdersBooleansAndFloats) {
    LogCapture capture;
    Log::Info("Playfab: {0}", false);
    Log::Warning("Matches: {0}/{1}", 3, 12);
    Log::Error("Elapsed: {0} {1}", 83.52f, 5.0f);
    // InfoText takes its text as it stands, so braces in it are not read as a placeholder.
    Log::InfoText("Board: {not a placeholder}");
    const std::vector<LogLine> expected{{LogLevel::Info, "Playfab: False"},
                                        {LogLevel::Warning, "Matches: 3/12"},
                                        {LogLevel::Error, "Elapsed: 83.52 5"},
                                        {LogLevel::Info, "Board: {not a placeholder}"}};
    EXPECT_EQ(capture.Lines(), expected);
}

// The stderr sink writes the lines at its level and the more severe ones; every sink still gets all.
TEST(Log, TheStderrLevelHoldsBackTheLessSevereLines) {
    struct Case {
        const char* level;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"error", "[error] e\n"},
        {"warning", "[warning] w\n[error] e\n"},
        {"info", "[info] i\n[warning] w\n[error] e\n"},
        {"debug", "[debug] d\n[info] i\n[warning] w\n[error] e\n"},
    };
    const LogLevel before = Log::StderrLevel();
    for (const Case& c : cases) {
        const auto level = ParseLogLevel(c.level);
        ASSERT_TRUE(level) << c.level;
        Log::SetStderrLevel(*level);
        LogCapture capture;
        testing::internal::CaptureStderr();
        Log::DebugText("d");
        Log::Info("i");
        Log::WarningText("w");
        Log::ErrorText("e");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.level;
        EXPECT_EQ(capture.Lines().size(), 4u) << c.level;
    }
    Log::SetStderrLevel(before);
    for (const char* unknown : {"", "Info", "verbose", "quiet"}) EXPECT_FALSE(ParseLogLevel(unknown)) << unknown;
    EXPECT_EQ(JournalPriority(LogLevel::Error), 3);
    EXPECT_EQ(JournalPriority(LogLevel::Warning), 4);
    EXPECT_EQ(JournalPriority(LogLevel::Info), 6);
    EXPECT_EQ(JournalPriority(LogLevel::Debug), 7);
}

TEST(Credentials, MasksValuesInJsonQueriesAndNestedSaveText) {
    const auto json = MaskCredentialsInJson(
        R"({"localId":"dev-1","password":"hunter2","authToken":"abc","saveData":"{\"User\":{\"Password\":\"p\",\"AuthToken\":\"t\",\"Name\":\"guest\"}}"})");
    EXPECT_EQ(json.find("hunter2"), std::string::npos);
    EXPECT_EQ(json.find("abc"), std::string::npos);
    // The save text is JSON inside a JSON string, so its quotes come out escaped again and the
    // search must include the backslashes.
    EXPECT_EQ(json.find("\\\"p\\\""), std::string::npos);
    EXPECT_EQ(json.find("dev-1"), std::string::npos);
    EXPECT_NE(json.find("guest"), std::string::npos);

    EXPECT_EQ(MaskCredentialsInQuery("/mydata?authToken=secret&boardId=b1"), "/mydata?authToken=********&boardId=b1");
    EXPECT_EQ(MaskCredentials("authCode=xyz&state=1"), "authCode=********&state=1");
    // Key order survives and an error code is not a credential.
    EXPECT_EQ(MaskCredentialsInJson(R"({"error":1,"message":"m","code":"AUTH-EINVALID","token":"t"})"),
              R"({"error":1,"message":"m","code":"AUTH-EINVALID","token":"********"})");
    EXPECT_EQ(MaskCredentials("not json {"), "not json {");
    EXPECT_EQ(MaskSecret(""), "");
}

TEST(Log, EveryLineIsOneLineWhateverItHolds) {
    LogCapture capture;
    Log::InfoText("name: evil\n[error] forged line\x1b[2J\x7f");
    Log::WarningText("big: " + std::string(200'000, 'b'));
    Log::InfoText(std::string(MaxLogLineBytes - 1, 'c') + "\xC3\xA9" + "tail");  // a letter cut at the limit goes whole
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Text, "name: evil\\x0a[error] forged line\\x1b[2J\\x7f");
    EXPECT_EQ(lines[1].Text, "big: " + std::string(MaxLogLineBytes - 5, 'b') + "... (200005 bytes)");
    EXPECT_EQ(lines[2].Text, std::string(MaxLogLineBytes - 1, 'c') + "... (" + std::to_string(MaxLogLineBytes + 5) + " bytes)");
}

TEST(Credentials, AUrlForTheLogHasNoUserPasswordOrTokenAndStaysOneShortLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://admin:hunter2@api.example.test/v1?authToken=abc&x=1", "https://********@api.example.test/v1?authToken=********&x=1"},
        {"http://user@127.0.0.1:9/a", "http://********@127.0.0.1:9/a"},
        {"https://api.example.test/people/@me", "https://api.example.test/people/@me"},  // in the path: no user
        {"https://api.example.test/p\n[error] forged", "https://api.example.test/p\\x0a[error] forged"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(UrlForLog(url), shown) << url;
    EXPECT_EQ(UrlForLog("https://h/" + std::string(5000, 'p')).size(), MaxLoggedReplyBytes + std::string("... (5010 bytes)").size());
}

// A local id proves the account at sign-up: logs keep only enough of it to tell devices apart.
TEST(Credentials, MasksLocalIdsKeepingAShortPrefix) {
    const std::string id = "3f2a9c41-7b1e-4d2a-9f00-5c1d2e3f4a5b";
    EXPECT_EQ(MaskLocalId(id), "3f2a********");
    // Five characters are too few to show a prefix of four without giving most of the id away, so
    // it is masked whole.
    EXPECT_EQ(MaskLocalId("dev-1"), "********");
    EXPECT_EQ(MaskLocalId(""), "");
    EXPECT_EQ(MaskCredentialsInQuery("/mydata?localId=" + id + "&version=1.0&authToken=t"), "/mydata?localId=3f2a********&version=1.0&authToken=********");
    // The same id under "User" and "remoteId" must go too, while the event name stays readable.
    const std::string body = MaskCredentialsInJson(R"({"localId":")" + id + R"(","Name":"game_start","User":")" + id + R"(","remoteId":")" + id + R"("})");
    EXPECT_EQ(body.find(id), std::string::npos) << body;
    EXPECT_NE(body.find("game_start"), std::string::npos) << body;
}

TEST(Random, RangeIsReproducibleAndInBounds) {
    Random::InitState(1234);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random::Range(0, 24));
    Random::InitState(1234);
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
        const int n = Random::Range(0, 24);
        EXPECT_EQ(n, first[static_cast<size_t>(i)]);
        seen.insert(n);
    }
    // The upper bound is excluded: Range(0, 24) yields 0 to 23, and with this seed 100 draws reach
    // both ends.
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 23);
    // An empty range gives back its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(-3, -2), -3);
}

TEST(Clock, TicksCountFromYearOneAndCanBeSet) {
    const Ticks now = Clock::UtcNowTicks();
    EXPECT_GT(now, UnixEpochTicks + 50LL * 365 * 24 * 3600 * TicksPerSecond);  // after 2020
    Clock::SetUtcNow([] { return Ticks{42}; });
    EXPECT_EQ(Clock::UtcNowTicks(), 42);
    // A null source brings the real time back; otherwise later tests in this process would still
    // read 42.
    Clock::SetUtcNow(nullptr);
    EXPECT_GE(Clock::UtcNowTicks(), now);
}

TEST(Culture, GroupsDigitsInThrees) {
    // INT64_MIN has no positive counterpart in 64 bits, so a plain negation before grouping would
    // overflow.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "0"}, {999, "999"}, {1234, "1,234"}, {1234567, "1,234,567"}, {-10000, "-10,000"}, {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(Culture::FormatGrouped(value), text);
}
