// The daily deal against the real binary, for each storage engine: the day's deal and its caching,
// which daily results are entered, refused or practice, the day's leaderboard and its retention.
// The server's clock is set through --clock-file, so the dates below are the server's own.
#include "MissingTool.h"
#include "PgCluster.h"
#include "ServerProcess.h"
#include "ServerStorageTest.h"
#include "WaitUntil.h"
#include "server/PostgresConnection.h"
#include "server/OpenStorage.h"
#include "server/Storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>

using namespace tilvo::server::test;
using nlohmann::json;

namespace {

const char* const CUBE2 = "tilvo.board.cube2x2";
const char* const CUBE3 = "tilvo.board.cube3x3";

struct Player {
    std::string LocalId;
    std::string Token;
    std::string Name;
};

// Results a game can end with (the scoring rules' own cases).
struct Result {
    int Score, Moves, Streak, Mismatches;
    double Elapsed;
};
constexpr Result PERFECT_2X2{1830, 12, 12, 0, 40};
constexpr Result RUNS_OF_SIX{1110, 13, 6, 1, 50};
constexpr Result ONE_RUN_OF_SIX{810, 18, 6, 1, 60};
constexpr Result PERFECT_3X3{9585, 27, 27, 0, 90};

int64_t Epoch(std::chrono::sys_days day, std::chrono::seconds into) {
    return std::chrono::duration_cast<std::chrono::seconds>((day + into).time_since_epoch()).count();
}

class DailyServer : public ServerStorageTest {
protected:
    void SetUp() override {
        ServerStorageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetClock(std::chrono::sys_days(std::chrono::year(2028) / 3 / 1), std::chrono::hours(10));
    }

    // The server's time from now on: the clock file holds how far it runs ahead of the real one.
    void SetClock(std::chrono::sys_days day, std::chrono::seconds into) {
        const int64_t real = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::ofstream(_clock) << Epoch(day, into) - real;
    }

    std::unique_ptr<ServerProcess> Start(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--db", _db, "--signup-rate", "0", "--score-rate", "0", "--clock-file", _clock.string()});
        return std::make_unique<ServerProcess>(args, _dir.Path() / "server.log");
    }

    Player Signup(const ServerProcess& server, const std::string& localId) const {
        const json reply = server.PostJson("/signup", {{"localId", localId}, {"version", "1.0"}, {"platform", "Android"}, {"authToken", ""},
                                                       {"environment", "{}"}});
        EXPECT_EQ(reply.value("error", -1), 0) << reply.dump();
        return Player{localId, reply.value("token", ""), reply.value("name", "")};
    }

    static json Body(const Player& p, const std::string& date, const char* board, const std::string& theme, const Result& r, int64_t scoreAt) {
        return {{"localId", p.LocalId}, {"version", "1.0"},   {"platform", "Android"},   {"authToken", p.Token},
                {"boardId", board},     {"gameMode", "Daily"}, {"themeId", theme},       {"moves", r.Moves},
                {"elapsed", r.Elapsed}, {"score", r.Score},    {"scoreAt", scoreAt},     {"matchStreak", r.Streak},
                {"mismatchStreak", r.Mismatches},              {"dailyDate", date}};
    }

    static std::string Board(const Player& p, const char* board, const std::string& date) {
        return "/dailyleaderboard?localId=" + p.LocalId + "&version=1.0&authToken=" + p.Token + "&boardId=" + board + "&date=" + date;
    }

    std::filesystem::path _clock = _dir.Path() / "clock";
};

TEST_P(DailyServer, TheDaysDealIsTheSameForEveryoneAndCachedUntilUtcMidnight) {
    using namespace std::chrono;
    SetClock(sys_days(year(2028) / 2 / 29), hours(23) + minutes(59));
    auto server = Start();
    auto first = server->Raw("/daily?");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    const json deal = json::parse(first->body);
    // Seeds worked out apart (python3 hashlib) from "tilvo-daily-1|date|board"; the pool is the
    // built-in themes by id, and the theme is the seed modulo the pool.
    const json expected = {
        {"error", 0},
        {"message", ""},
        {"code", ""},
        {"date", "2028-02-29"},
        {"rule", "tilvo-daily-1"},
        {"themes", {"tilvo.theme.animals", "tilvo.theme.faces", "tilvo.theme.food"}},
        {"boards",
         {{{"boardId", "tilvo.board.cube2x2"}, {"themeId", "tilvo.theme.food"}, {"seed", "6028186904387114480"}},
          {{"boardId", "tilvo.board.tutorial"}, {"themeId", "tilvo.theme.food"}, {"seed", "1085457996100773005"}},
          {{"boardId", "tilvo.board.cube3x3"}, {"themeId", "tilvo.theme.animals"}, {"seed", "9219748657392566976"}},
          {{"boardId", "tilvo.board.cube4x4"}, {"themeId", "tilvo.theme.animals"}, {"seed", "12216958103611553736"}}}},
    };
    EXPECT_EQ(deal, expected);
    const std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    const std::string cache = first->get_header_value("Cache-Control");
    const int maxAge = std::stoi(cache.substr(cache.find("max-age=") + 8));
    EXPECT_GT(maxAge, 50) << cache;  // a minute to midnight
    EXPECT_LE(maxAge, 60) << cache;

    httplib::Client client("127.0.0.1", server->Port());
    auto same = client.Get("/daily?", {{"If-None-Match", etag}});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 304);
    EXPECT_TRUE(same->body.empty());

    // Past midnight it is the next day, whatever the device kept.
    SetClock(sys_days(year(2028) / 3 / 1), seconds(1));
    auto next = client.Get("/daily?", {{"If-None-Match", etag}});
    ASSERT_TRUE(next);
    ASSERT_EQ(next->status, 200);
    EXPECT_NE(next->get_header_value("ETag"), etag);
    const json nextDeal = json::parse(next->body);
    EXPECT_EQ(nextDeal["date"], "2028-03-01");
    EXPECT_EQ(nextDeal["boards"][0], json({{"boardId", CUBE2}, {"themeId", "tilvo.theme.food"}, {"seed", "1565592757059332480"}}));
    EXPECT_EQ(nextDeal["boards"][2]["themeId"], "tilvo.theme.faces");
    const std::string nextCache = next->get_header_value("Cache-Control");
    ASSERT_EQ(nextCache.rfind("public, max-age=", 0), 0u) << nextCache;
    EXPECT_GE(std::stoi(nextCache.substr(16)), 86390) << nextCache;  // a day less the second past midnight
    EXPECT_LE(std::stoi(nextCache.substr(16)), 86399) << nextCache;
}

TEST_P(DailyServer, AResultIsEnteredOnceForItsDayAndBoardAndEverythingElseIsRefusedOrPractice) {
    // The server's day is 2028-03-01 (a leap year's February just ended): yesterday is 2028-02-29.
    auto server = Start();
    const Player p = Signup(*server, "daily-refusals");
    const std::string today = "2028-03-01";
    auto with = [&](const std::string& date, const char* board, const std::string& theme, const Result& r) {
        return Body(p, date, board, theme, r, 638700000000000000LL);
    };
    json noDate = with(today, CUBE2, "tilvo.theme.food", PERFECT_2X2);
    noDate.erase("dailyDate");
    json notDaily = with(today, CUBE2, "tilvo.theme.food", PERFECT_2X2);
    notDaily["gameMode"] = "Unlimited";
    const std::pair<json, const char*> refused[] = {
        {with("2028-02-28", CUBE2, "tilvo.theme.food", PERFECT_2X2), "DAILY-EDATE"},  // two days ago
        {with("2028-03-02", CUBE2, "tilvo.theme.food", PERFECT_2X2), "DAILY-EDATE"},  // tomorrow
        {with("2028-3-01", CUBE2, "tilvo.theme.food", PERFECT_2X2), "DAILY-EDATE"},
        {with("2028-02-30", CUBE2, "tilvo.theme.food", PERFECT_2X2), "DAILY-EDATE"},
        {with("today", CUBE2, "tilvo.theme.food", PERFECT_2X2), "DAILY-EDATE"},
        {with(std::string(200, '2'), CUBE2, "tilvo.theme.food", PERFECT_2X2), "REQ-ERANGE"},
        {noDate, "DAILY-EDATE"},
        {with(today, CUBE2, "tilvo.theme.animals", PERFECT_2X2), "DAILY-ETHEME"},  // a theme of the pool, not the day's
        {with(today, CUBE2, "tilvo.theme.fruits", PERFECT_2X2), "DAILY-ETHEME"},   // not a built-in theme
        {with(today, CUBE3, "tilvo.theme.animals", PERFECT_3X3), "DAILY-ETHEME"},  // yesterday's theme of the board
        {with(today, CUBE2, "tilvo.theme.food", {1831, 12, 12, 0, 40}), "SCORE-EIMPOSSIBLE"},
        {with(today, CUBE2, "tilvo.theme.food", {1830, 12, 12, 0, 2.5}), "SCORE-EIMPOSSIBLE"},
        {notDaily, "SCORE-EMODE"},
    };
    for (const auto& [body, code] : refused) {
        int status = 0;
        const json reply = server->PostJson("/score", body, &status);
        EXPECT_EQ(status, 200) << body.dump();
        EXPECT_EQ(reply.value("error", 0), 1) << body.dump();
        EXPECT_EQ(reply.value("code", ""), code) << body.dump();
    }
    ASSERT_EQ(CountRows("daily_entries"), 0);

    struct Accepted {
        json Body;
        const char* Code;
        bool Entered;
        int Rank;
    };
    const Accepted accepted[] = {
        {Body(p, today, CUBE2, "tilvo.theme.food", RUNS_OF_SIX, 638700000000000001LL), "", true, 1},  // the day's first: its entry
        {Body(p, today, CUBE2, "tilvo.theme.food", RUNS_OF_SIX, 638700000000000001LL), "", true, 1},  // the entry sent again
        {Body(p, today, CUBE2, "tilvo.theme.food", PERFECT_2X2, 638700000000000002LL), "DAILY-PRACTICE", false, 1},
        {Body(p, "2028-02-29", CUBE2, "tilvo.theme.food", ONE_RUN_OF_SIX, 638700000000000003LL), "", true, 1},  // yesterday's, kept offline
        {Body(p, "2028-02-29", CUBE3, "tilvo.theme.animals", PERFECT_3X3, 638700000000000004LL), "", true, 1},
        {Body(p, today, CUBE3, "tilvo.theme.faces", PERFECT_3X3, 638700000000000005LL), "", true, 1},
    };
    for (const Accepted& a : accepted) {
        const json reply = server->PostJson("/score", a.Body);
        EXPECT_EQ(reply.value("error", -1), 0) << a.Body.dump() << reply.dump();
        EXPECT_EQ(reply.value("code", "?"), a.Code) << a.Body.dump();
        EXPECT_EQ(reply.value("entered", !a.Entered), a.Entered) << a.Body.dump();
        EXPECT_EQ(reply.value("rank", -1), a.Rank) << a.Body.dump();
    }
    EXPECT_EQ(CountRows("daily_entries"), 4);

    // Practice stays the player's own: the day's entry keeps its first score, while the bests and
    // game counts of the "Daily" mode take every game as they do for the other modes.
    const json lb = server->Get(Board(p, CUBE2, today));
    ASSERT_EQ(lb["scoreLB"]["entries"].size(), 1u) << lb.dump();
    EXPECT_EQ(lb["scoreLB"]["entries"][0]["value"], RUNS_OF_SIX.Score);
    const json mine = server->Get("/mydata?localId=" + p.LocalId + "&version=1.0&authToken=" + p.Token);
    const json expected = {{"boardId", CUBE2}, {"gamemode", "Daily"}, {"themeId", "tilvo.theme.food"}, {"score", 1830},
                           {"moves", 12},      {"score_time", 40},     {"match_streak", 12},          {"games", 3}};
    ASSERT_EQ(mine["scores"].size(), 3u) << mine.dump();  // and the 3x3 board's two days, each with its theme
    EXPECT_EQ(mine["scores"][0], expected);
}

TEST_P(DailyServer, TheDaysLeaderboardRanksEntriesByScoreAndAddsThePlayersOwnRow) {
    auto server = Start({"--leaderboard-size", "2"});
    const std::string today = "2028-03-01";
    const Player a = Signup(*server, "daily-a");
    const Player b = Signup(*server, "daily-b");
    const Player c = Signup(*server, "daily-c");
    const Player late = Signup(*server, "daily-late");
    struct Entry {
        const Player& Who;
        Result Played;
        int Rank;
    };
    // Equal scores share a rank; the list shows the earlier entry first.
    const Entry entries[] = {{a, ONE_RUN_OF_SIX, 1}, {b, PERFECT_2X2, 1}, {c, ONE_RUN_OF_SIX, 2}, {late, ONE_RUN_OF_SIX, 2}};
    int64_t at = 638700000000000000LL;
    for (const Entry& e : entries) {
        const json reply = server->PostJson("/score", Body(e.Who, today, CUBE2, "tilvo.theme.food", e.Played, ++at));
        EXPECT_EQ(reply.value("code", "?"), "") << reply.dump();
        EXPECT_EQ(reply.value("rank", 0), e.Rank) << e.Who.LocalId;
    }
    // A's better game later in the day is practice: it moves nothing on the day's board.
    EXPECT_EQ(server->PostJson("/score", Body(a, today, CUBE2, "tilvo.theme.food", PERFECT_2X2, ++at)).value("code", ""), "DAILY-PRACTICE");

    auto row = [](const Player& p, int rank, double value, bool own) {
        return json{{"player", p.Name}, {"localId", own ? p.LocalId : ""}, {"pictureUrl", ""}, {"rank", rank}, {"value", value}};
    };
    const json forLate = server->Get(Board(late, CUBE2, today));
    ASSERT_EQ(forLate["error"], 0) << forLate.dump();
    const json& scores = forLate["scoreLB"];
    EXPECT_EQ(scores["boardId"], CUBE2);
    EXPECT_EQ(scores["mode"], "Daily");
    EXPECT_EQ(scores["themeId"], "tilvo.theme.food");
    EXPECT_EQ(scores["lbType"], 3);
    // The leaderboard's length, then the player's own row beyond it.
    EXPECT_EQ(scores["entries"], json({row(b, 1, 1830, false), row(a, 2, 810, false), row(late, 2, 810, true)}));
    for (const char* empty : {"timeLB", "moveLB"}) {
        EXPECT_TRUE(forLate[empty]["entries"].empty()) << empty;
        EXPECT_EQ(forLate[empty]["mode"], "Daily") << empty;
    }
    const json forB = server->Get(Board(b, CUBE2, today));
    EXPECT_EQ(forB["scoreLB"]["entries"], json({row(b, 1, 1830, true), row(a, 2, 810, false)}));

    // Days kept: today and the 30 before it (2028-01-31); one not entered on is an empty board.
    const std::pair<std::string, const char*> days[] = {
        {"2028-01-31", ""}, {"2028-02-29", ""}, {"2028-01-30", "DAILY-EDATE"}, {"2028-03-02", "DAILY-EDATE"}, {"20280301", "DAILY-EDATE"},
    };
    for (const auto& [date, code] : days) {
        const json reply = server->Get(Board(a, CUBE2, date));
        EXPECT_EQ(reply.value("code", "?"), code) << date;
        EXPECT_EQ(reply.value("error", -1), *code ? 1 : 0) << date;
        if (!*code) {
            EXPECT_TRUE(reply["scoreLB"]["entries"].empty()) << date;
        }
    }
    EXPECT_EQ(server->Get(Board(a, "tilvo.board.cube9x9", today)).value("code", ""), "LB-EBOARD");
    EXPECT_EQ(server->Get("/dailyleaderboard?localId=daily-a&version=1.0&authToken=" + a.Token + "&boardId=" + CUBE2).value("code", ""), "REQ-EMISSING");
    EXPECT_EQ(server->Get("/dailyleaderboard?localId=daily-a&version=1.0&authToken=nope&boardId=" + std::string(CUBE2) + "&date=" + today)
                  .value("code", ""),
              "AUTH-EINVALID");
}

TEST_P(DailyServer, EntriesAreKeptWhileTheirDaysLeaderboardIsReadThenDropped) {
    {
        auto store = tilvo::server::OpenStorage(_db, 1);
        bool created = false;
        const auto account = store->CreateAccount("daily-kept", "Keeper", "{}", 1, created);
        int64_t at = 638700000000000000LL;
        for (const char* date : {"2028-01-30", "2028-01-31", "2028-03-01"}) {
            const tilvo::server::DailyEntry entry{date, CUBE2, "tilvo.theme.food", 810, 18, 60, 6, ++at, 1};
            EXPECT_TRUE(store->AddDailyEntry(account.Id, entry).Entered) << date;
        }
    }
    // Results beyond the bests go after a day; the days' boards are read for 30 days, so their
    // entries stay that long.
    auto server = Start({"--score-retention-days", "1"});
    EXPECT_TRUE(tilvo::engine::test::WaitUntil([&] { return CountRows("daily_entries") == 2; }, std::chrono::seconds(10)))
        << CountRows("daily_entries") << " entries";
}

INSTANTIATE_TEST_SUITE_P(Engines, DailyServer, ::testing::Values("sqlite", "postgresql"), [](const auto& info) { return info.param; });

// A content folder without built-in themes that fill every board has no daily theme to give.
TEST(DailyServerContent, WithoutABuiltInThemeTheDealHasNoThemeAndNoResultIsEntered) {
    TempDir dir;
    ServerProcess server({"--content", TILVO_TEST_DATA_DIR "/server-small-theme", "--db", "sqlite:" + (dir.Path() / "db").string()},
                         dir.Path() / "server.log");
    const json deal = server.Get("/daily?");
    EXPECT_EQ(deal["themes"], json::array());
    ASSERT_EQ(deal["boards"].size(), 4u);
    for (const json& board : deal["boards"]) EXPECT_EQ(board["themeId"], "") << board.dump();
    const json signup = server.PostJson("/signup", {{"localId", "no-theme"}, {"environment", "{}"}});
    const json reply = server.PostJson("/score", {{"localId", "no-theme"}, {"authToken", signup["token"]}, {"boardId", CUBE2}, {"gameMode", "Daily"},
                                                  {"themeId", "tilvo.theme.small"}, {"moves", 12}, {"elapsed", 40}, {"score", 1830},
                                                  {"scoreAt", 638700000000000000LL}, {"matchStreak", 12}, {"mismatchStreak", 0},
                                                  {"dailyDate", deal["date"]}});
    EXPECT_EQ(reply.value("code", ""), "DAILY-ETHEME") << reply.dump();
}

}  // namespace
