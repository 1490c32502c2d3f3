#include "BuildSettings.h"
#include "FakeIdentityProvider.h"
#include "TestCertificate.h"
#include "server/Base64Url.h"
#include "server/BoardRules.h"
#include "server/ContentFolder.h"
#include "server/OpenStorage.h"
#include "server/Crypto.h"
#include "server/IdTokenVerifier.h"
#include "server/JwksCache.h"
#include "server/ProviderClient.h"
#include "server/Query.h"
#include "server/RateLimiter.h"
#include "server/Settings.h"
#include "server/SigninGuard.h"
#include "server/ProxyHeader.h"
#include "server/RetentionTask.h"
#include "server/Storage.h"
#include "server/StorageInlineBudget.h"
#include "server/TrustedProxies.h"
#include "server/TokenCache.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

using namespace tilvo::server;

namespace {
// The steady clock the limits go by, moved by the test instead of waited for.
struct FakeClock {
    RateLimiter::Clock::time_point at = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    RateLimiter::Now Now() {
        return [this] { return at; };
    }
};
}  // namespace

// A run of n matches in a row adds n(n-1)/2 steps of 20 to the score without bonus. On cube2x2 one
// run of 12 gives 66 steps: 510 + 1320 = 1830. A run of 6 gives 15 steps, so 810, and two of them
// 1110. Runs of 6, 5 and 1 give 15 + 10 + 0 = 25 steps, so 1010. The perfect cube4x4 score fits 50
// a pair: 50 x 48 + 5 x 1176 + 20 x 1128 = 30840.
TEST(BoardRules, AcceptsExactlyTheResultsTheScoringRulesCanProduce) {
    const BoardRules rules;
    struct Case {
        const char* board;
        // The values are score, moves, longest match streak and longest mismatch streak. Moves are
        // pairs plus mismatches, and separate runs need at least one mismatch between them: twelve
        // runs of 1 take 12 + 11 = 23 moves, a run of 6 with six runs of 1 takes 12 + 6 = 18.
        GameResult result;
        bool possible;
    };
    // cube2x2: 12 pairs, "Normal" (10 a pair); without bonus 10 x 12 + 5 x (12 + 11 + ... + 1) = 510.
    const Case cases[] = {
        {"tilvo.board.cube2x2", {1830, 12, 12, 0}, true},    // no mismatch: the maximum
        {"tilvo.board.cube2x2", {1831, 12, 12, 0}, false},   // one point above it
        {"tilvo.board.cube2x2", {1830, 11, 12, 0}, false},   // fewer moves than pairs
        {"tilvo.board.cube2x2", {510, 23, 1, 1}, true},      // every match after a mismatch
        {"tilvo.board.cube2x2", {510, 22, 1, 1}, false},     // streak 1 needs 11 mismatches
        {"tilvo.board.cube2x2", {530, 23, 1, 1}, false},     // a streak bonus without a streak
        {"tilvo.board.cube2x2", {810, 18, 6, 1}, true},      // best run 6: at least its own bonus
        {"tilvo.board.cube2x2", {810, 17, 6, 1}, false},     // ... with six runs of 1, so six mismatches
        {"tilvo.board.cube2x2", {1110, 13, 6, 1}, true},     // two runs of 6
        {"tilvo.board.cube2x2", {1111, 30, 6, 1}, false},    // more than two runs of 6 can give
        {"tilvo.board.cube2x2", {809, 30, 6, 1}, false},     // less than a run of 6 gives
        {"tilvo.board.cube2x2", {1091, 30, 6, 1}, false},    // between, but not 510 plus a multiple of 20
        {"tilvo.board.cube2x2", {1090, 30, 6, 1}, false},    // besides the 6, runs of the other 6 pairs give 15 or at most 10 steps of 20, never 14
        {"tilvo.board.cube2x2", {1010, 14, 6, 1}, true},     // runs 6, 5 and 1: two mismatches
        {"tilvo.board.cube2x2", {1010, 13, 6, 1}, false},    // ... not one
        {"tilvo.board.cube2x2", {1830, 12, 0, 0}, false},    // no streak at all
        {"tilvo.board.cube2x2", {1830, 12, 13, 0}, false},   // a streak longer than the board
        {"tilvo.board.cube2x2", {1830, 14, 12, 3}, false},   // more mismatches in a row than moves allow
        {"tilvo.board.cube4x4", {30840, 48, 48, 0}, true},   // "Hardcore" 48 pairs, perfect
        {"tilvo.board.tutorial", {3 + 30 + 60, 3, 3, 0}, true},
    };
    for (const auto& c : cases) {
        const BoardRule* board = rules.Find(c.board);
        ASSERT_NE(board, nullptr) << c.board;
        // An empty answer from CheckResult means the result is accepted, so it is compared with
        // `possible`.
        EXPECT_EQ(rules.CheckResult(*board, c.result).empty(), c.possible)
            << c.board << " score " << c.result.Score << " moves " << c.result.Moves << " streak " << c.result.MatchStreak;
    }
    EXPECT_EQ(rules.Find("tilvo.board.cube9x9"), nullptr);
}

// The shortest time a result may claim: every pair takes a move, and a move a quarter second.
TEST(BoardRules, TheShortestTimeIsAQuarterSecondForEachPairOfTheBoard) {
    // The bounds follow from the pair counts: 3 x 0.25 = 0.75 for the tutorial, 12 x 0.25 = 3 for
    // cube2x2, 27 x 0.25 = 6.75 for cube3x3 and 48 x 0.25 = 12 for cube4x4.
    const std::pair<const char*, double> bounds[] = {
        {"tilvo.board.tutorial", 0.75}, {"tilvo.board.cube2x2", 3}, {"tilvo.board.cube3x3", 6.75}, {"tilvo.board.cube4x4", 12}};
    const BoardRules rules;
    for (const auto& [id, seconds] : bounds) {
        const BoardRule* board = rules.Find(id);
        ASSERT_NE(board, nullptr) << id;
        EXPECT_DOUBLE_EQ(BoardRules::MinimumElapsed(*board), seconds) << id;
    }
}

// Storage calls run on the socket threads only a few at once, and not for a while after one was slow:
// a socket thread held by a slow database would hold every connection it carries.
TEST(StorageInlineBudget, GivesAFewSlotsAndSendsEverythingToThePoolAfterASlowCall) {
    using namespace std::chrono_literals;
    using Clock = StorageInlineBudget::Clock;
    // Two slots, a call counts as slow from somewhere above 1 ms and at most 25 ms with this 20 ms
    // limit, and a slow call closes the budget for 5 s.
    StorageInlineBudget budget(2, 20ms, 5s);
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(budget.TryTake(t0));
    ASSERT_TRUE(budget.TryTake(t0));
    EXPECT_FALSE(budget.TryTake(t0)) << "a third call at once";
    budget.Release(t0, t0 + 1ms);
    ASSERT_TRUE(budget.TryTake(t0 + 1ms)) << "a slot given back is taken again";

    budget.Release(t0, t0 + 25ms);  // slow: the pool for the next 5 s
    // The second slot is given back by a fast call while the budget is closed. That must neither
    // reopen it early nor lose the slot, which is why both slots are taken again below.
    budget.Release(t0 + 1ms, t0 + 2ms);
    for (const auto at : {t0 + 26ms, t0 + 4s}) EXPECT_FALSE(budget.TryTake(at)) << "no slot is taken while storage is slow";
    // The closed time counts from the end of the slow call, not from its start, and is over at
    // exactly this moment: 25 ms + 5 s after t0.
    const Clock::time_point later = t0 + 25ms + 5s;
    ASSERT_TRUE(budget.TryTake(later));
    ASSERT_TRUE(budget.TryTake(later)) << "every slot is free again";
    // A call slow from an earlier window does not shorten a later one.
    budget.Release(later, later + 30ms);
    // This call ended at t0 + 40 ms, so its own window would end at t0 + 5.04 s. The one before it
    // closed the budget until later + 5.03 s, about t0 + 10.055 s. If the last release simply
    // overwrote the end, the check at later + 4 s would find the budget open.
    budget.Release(t0, t0 + 40ms);
    EXPECT_FALSE(budget.TryTake(later + 4s));
    EXPECT_TRUE(budget.TryTake(later + 30ms + 5s));
}

// A call that never returns must not go on taking slots: it counts as slow while still in flight.
TEST(StorageInlineBudget, ACallStillInFlightPastTheThresholdSendsWorkToThePool) {
    using namespace std::chrono_literals;
    using Clock = StorageInlineBudget::Clock;
    StorageInlineBudget budget(4, 20ms, 5s);
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(budget.TryTake(t0));  // this call hangs
    budget.InFlightSince(t0, t0 + 19ms);
    EXPECT_TRUE(budget.TryTake(t0 + 19ms)) << "not slow yet";
    budget.InFlightSince(t0, t0 + 20ms);
    EXPECT_FALSE(budget.TryTake(t0 + 21ms)) << "in flight past the threshold";
    for (int i = 1; i < 100; ++i) budget.InFlightSince(t0, t0 + 20ms + i * 100ms);  // still hanging, reported as it hangs
    EXPECT_FALSE(budget.TryTake(t0 + 10s + 20ms));
    const Clock::time_point back = t0 + 10s + 30ms;
    budget.InFlightSince(back, back);  // nothing in flight any more
    EXPECT_FALSE(budget.TryTake(back + 4s)) << "the pool for a while after the last slow sight";
    EXPECT_TRUE(budget.TryTake(t0 + 9'920ms + 5s + 1ms));
}

TEST(SigninGuard, EachFailureOfAnAddressBeyondTheFreeOnesDoublesItsWaitAndASuccessClearsThem) {
    using namespace std::chrono_literals;
    FakeClock clock;
    SigninGuard guard(0, 5, clock.Now());
    for (int i = 0; i < SigninGuard::FREE_FAILURES_PER_ADDRESS; ++i) {
        EXPECT_TRUE(guard.Allow("10.0.0.1"));
        guard.Failed("10.0.0.1");
    }
    EXPECT_TRUE(guard.Allow("10.0.0.1"));
    // Waits after failures 11, 12, 13, 14: 1 s, 2 s, 4 s, then the longest, 5 s.
    for (const auto wait : {1s, 2s, 4s, 5s}) {
        guard.Failed("10.0.0.1");
        const auto failedAt = clock.at;
        clock.at = failedAt + wait - 1ms;
        EXPECT_FALSE(guard.Allow("10.0.0.1")) << wait.count();
        EXPECT_TRUE(guard.Allow("10.0.0.2")) << "another address does not wait";
        clock.at = failedAt + wait;
        EXPECT_TRUE(guard.Allow("10.0.0.1")) << wait.count();
    }
    guard.Succeeded("10.0.0.1");
    guard.Failed("10.0.0.1");
    EXPECT_TRUE(guard.Allow("10.0.0.1")) << "forgiven: free failures again";
    // Quiet for the longest wait: a fresh start too.
    for (int i = 0; i < SigninGuard::FREE_FAILURES_PER_ADDRESS + 1; ++i) guard.Failed("10.0.0.3");
    EXPECT_FALSE(guard.Allow("10.0.0.3"));
    clock.at += 6s;
    guard.Failed("10.0.0.3");
    EXPECT_TRUE(guard.Allow("10.0.0.3"));
}

// Sign-ups, sign-ins and results at the server's own rates: a minute's allowance at once, then one
// more each time a minute's share of it passes (60 s / rate), and never more than a minute's
// allowance, however long a client was quiet.
TEST(RateLimiter, EachLimitRefillsEvenlyAfterItsBurstAndNeverBeyondIt) {
    using namespace std::chrono_literals;
    const Settings defaults;
    struct Case {
        const char* limit;
        int perMinute;
        bool signin;  // through the sign-in guard, as the sign-in route asks
    };
    const Case cases[] = {
        {"sign-ups", defaults.SignupPerMinute, false},
        {"results", defaults.ScoresPerMinute, false},
        {"sign-ins", defaults.SigninPerMinute, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        FakeClock clock;
        RateLimiter limiter(c.perMinute, clock.Now());
        SigninGuard guard(c.perMinute, defaults.SigninBackoffSeconds, clock.Now());
        const auto allow = [&](const std::string& client) { return c.signin ? guard.Allow(client) : limiter.Allow(client); };
        for (int i = 0; i < c.perMinute; ++i) ASSERT_TRUE(allow("10.0.0.1")) << i;
        EXPECT_FALSE(allow("10.0.0.1")) << "the burst is one minute's allowance";
        EXPECT_TRUE(allow("10.0.0.2")) << "another client has its own";
        const auto earn = std::chrono::duration_cast<RateLimiter::Clock::duration>(60s) / c.perMinute;  // the time one more takes
        clock.at += earn / 2;
        EXPECT_FALSE(allow("10.0.0.1")) << "half of one earned";
        clock.at += earn / 2;
        EXPECT_TRUE(allow("10.0.0.1")) << "one earned";
        EXPECT_FALSE(allow("10.0.0.1")) << "and only one";
        clock.at += 24h;
        for (int i = 0; i < c.perMinute; ++i) ASSERT_TRUE(allow("10.0.0.1")) << "after a quiet day " << i;
        EXPECT_FALSE(allow("10.0.0.1")) << "a quiet day earns no more than a minute's allowance";
    }
}

TEST(Settings, TheLoopbackRuleChecksAddressesNotText) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},         {"127.8.9.10", true},        {"::1", true},      {"localhost", true},
        {"::ffff:127.0.0.1", true},  {"127.example.invalid", false}, {"127.0.0.1.example.invalid", false},
        {"0.0.0.0", false},          {"::", false},               {"10.0.0.1", false}, {"", false},
    };
    for (const auto& [host, loopback] : cases) EXPECT_EQ(IsLoopbackAddress(host), loopback) << host;
}

TEST(Query, ReadsValuesAsTheGameSendsThem) {
    const Query q = Query::Parse("/leaderboard?localId=abc&authToken=x-_Y&themeId=tilvo.theme.food&gamemode=Time%20Limited&plus=a+b&empty=");
    EXPECT_EQ(q.Get("localId"), "abc");
    EXPECT_EQ(q.Get("authToken"), "x-_Y");
    EXPECT_EQ(q.Get("themeId"), "tilvo.theme.food");
    EXPECT_EQ(q.Get("gamemode"), "Time Limited");
    // Percent escapes are decoded, but a plus stays a plus; the form encoding rule that turns it
    // into a space does not apply here.
    EXPECT_EQ(q.Get("plus"), "a+b");
    EXPECT_EQ(q.Get("empty"), "");
    // A missing key gives no value, whereas `empty=` above gives an empty string. A bare "?" must
    // not create an entry with an empty name.
    EXPECT_FALSE(q.Get("missing").has_value());
    EXPECT_FALSE(Query::Parse("/themes?").Get("").has_value());
}

TEST(ContentFolder, RefusesEveryPathThatCouldLeaveTheFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"thumbnails/food.png", true}, {"groups/extra/flags.json", true}, {"../secret", false},  {"thumbnails/../../x", false},
        {"/etc/passwd", false},        {".hidden", false},                 {"a//b", false},       {"a\\..\\b", false},
        {"C:/x", false},               {"", false},                        {"thumbnails/", false}, {"a/./b", false},
    };
    for (const auto& [path, safe] : cases) EXPECT_EQ(ContentFolder::IsSafeRelativePath(path), safe) << path;
    // Long enough for any group's file under "groups/<label>/", and no longer.
    const std::string longest = "groups/" + std::string(64, 'l') + "/" + std::string(252, 'p') + ".png";
    EXPECT_TRUE(ContentFolder::IsSafeRelativePath(longest));
    EXPECT_FALSE(ContentFolder::IsSafeRelativePath(longest + "x"));
}

TEST(Crypto, CredentialsAreUrlSafeRandomAndHashedSlowly) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string token = Crypto::RandomBase64Url(32);
        // 32 bytes are 256 bits; at 6 bits a character that takes 42 full characters and one
        // partial one, so 43 without padding.
        EXPECT_EQ(token.size(), 43u);
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos) << token;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 50u);
    const std::string hash = Crypto::HashPassword("secret.password");
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("secret"), std::string::npos);
    EXPECT_TRUE(Crypto::VerifyPassword("secret.password", hash));
    EXPECT_FALSE(Crypto::VerifyPassword("secret.passwore", hash));
    // Equal passwords give different hashes, so a stored hash must be checked with VerifyPassword
    // and never by hashing again and comparing.
    EXPECT_NE(Crypto::HashPassword("secret.password"), hash);  // salted
}

TEST(RateLimiter, AllowsOneMinutesBurstPerClient) {
    FakeClock clock;
    RateLimiter limiter(3, clock.Now());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.1"));
    EXPECT_FALSE(limiter.Allow("10.0.0.1"));
    EXPECT_TRUE(limiter.Allow("10.0.0.2"));
    RateLimiter unlimited(0, clock.Now());
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(unlimited.Allow("10.0.0.1"));
}

TEST(TokenCache, AnswersOnlyForTheSameLocalIdAndTokenUntilItExpires) {
    TokenCache cache(2);
    // The entry maps the id and token hash to 7 and expires at 100. It still answers at 99 but no
    // longer at 100, so the expiry moment itself is excluded.
    cache.Remember("device-a", "hash-a", 7, 100);
    EXPECT_EQ(cache.Find("device-a", "hash-a", 99), 7);
    EXPECT_EQ(cache.Find("device-a", "hash-a", 100), std::nullopt);  // expired: storage decides again
    EXPECT_EQ(cache.Find("device-b", "hash-a", 99), std::nullopt);
    EXPECT_EQ(cache.Find("device-a", "hash-b", 99), std::nullopt);
    cache.Remember("device-b", "hash-b", 8, 100);
    cache.Remember("device-c", "hash-c", 9, 100);  // over capacity: what was held is forgotten
    EXPECT_EQ(cache.Find("device-a", "hash-a", 99), std::nullopt);
    EXPECT_EQ(cache.Find("device-c", "hash-c", 99), 9);
}

TEST(Settings, FlagsOverrideTheFileAndPlainHttpStaysOnLoopback) {
    std::string message;
    bool help = false;
    auto s = Settings::FromCommandLine({"--listen", "127.0.0.1", "--port", "9000", "--db", "sqlite:/tmp/x.db", "--token-ttl", "60"}, message, help);
    ASSERT_TRUE(s) << message;
    EXPECT_EQ(s->Port, 9000);
    EXPECT_EQ(s->TokenLifetimeSeconds, 60);
    EXPECT_EQ(s->EffectivePublicUrl(), "http://127.0.0.1:9000");
    // Without a certificate, listening on every interface is refused, and the message has to name
    // the loopback rule.
    EXPECT_FALSE(Settings::FromCommandLine({"--listen", "0.0.0.0"}, message, help));
    EXPECT_NE(message.find("loopback"), std::string::npos);
    EXPECT_FALSE(Settings::FromCommandLine({"--port", "99999"}, message, help));
    EXPECT_FALSE(Settings::FromCommandLine({"--cert", "c.pem"}, message, help));
    // Help also returns no settings, as an error does. The caller tells them apart by `help`, and
    // `message` then holds the usage text.
    EXPECT_FALSE(Settings::FromCommandLine({"--help"}, message, help));
    EXPECT_TRUE(help);
    EXPECT_NE(message.find("--public-url"), std::string::npos);
}

TEST(Settings, TakesALogLevelAndTellsItsVersion) {
    std::string message;
    bool help = false;
    EXPECT_FALSE(Settings::FromCommandLine({}, message, help)->LeastLogLevel) << "TILVO_LOG_LEVEL or info unless told";
    for (const auto& [name, level] : std::vector<std::pair<std::string, tilvo::engine::LogLevel>>{
             {"error", tilvo::engine::LogLevel::Error}, {"warning", tilvo::engine::LogLevel::Warning}, {"info", tilvo::engine::LogLevel::Info}, {"debug", tilvo::engine::LogLevel::Debug}}) {
        const auto s = Settings::FromCommandLine({"--log-level", name}, message, help);
        ASSERT_TRUE(s) << message;
        EXPECT_EQ(s->LeastLogLevel, level) << name;
    }
    EXPECT_FALSE(Settings::FromCommandLine({"--log-level", "verbose"}, message, help));
    EXPECT_FALSE(help);
    EXPECT_NE(message.find("error, warning, info or debug"), std::string::npos) << message;
    EXPECT_FALSE(Settings::FromCommandLine({"--version"}, message, help));
    EXPECT_TRUE(help) << "printed, and the exit is 0";
    EXPECT_EQ(message, std::string("tilvo-server ") + tilvo::build::PackageVersion + "\n");
}

TEST(Settings, ReadsTheConfigurationFileAndLetsFlagsWin) {
    const std::string path = testing::TempDir() + "tilvo-server-settings.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the settings are read from it.
    std::ofstream(path) << R"({"port": 9100, "save-history": 7, "public-url": "https://api.example.test/", "remote-config": {"default.theme": "x"}})";
    std::string message;
    bool help = false;
    auto s = Settings::FromCommandLine({"--config", path, "--port", "9200"}, message, help);
    // Removed before the assertion, because a failing ASSERT returns from the test and would leave
    // the file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(s) << message;
    EXPECT_EQ(s->Port, 9200);
    EXPECT_EQ(s->SaveHistory, 7);
    // The slash at the end of the configured URL is dropped, so a path starting with "/" can be
    // appended without doubling it.
    EXPECT_EQ(s->EffectivePublicUrl(), "https://api.example.test");
    EXPECT_EQ(s->RemoteConfig["default.theme"], "x");
    EXPECT_FALSE(Settings::FromCommandLine({"--config", path + ".missing"}, message, help));
    EXPECT_FALSE(Settings::FromCommandLine({"--no-such-flag", "1"}, message, help));
}

TEST(Settings, SignInProvidersNeedTheirCredentialsAndHttpsEndpoints) {
    std::string message;
    bool help = false;
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    // Plain http passes only for a loopback address, written in IPv4 or bracketed IPv6; a name
    // that begins with "127." does not count. Other schemes and URLs with a user part are refused.
    // An endpoint is checked only when its provider is turned on, as the last case shows.
    const Case cases[] = {
        {{}, true},  // nothing set: every link path unavailable
        {{"--google-client-id", "g"}, true},
        {{"--fb-app-id", "1"}, false},  // the secret goes with the id
        {{"--fb-app-secret", "s"}, false},
        {{"--fb-app-id", "1", "--fb-app-secret", "s"}, true},
        {{"--fb-app-id", "1", "--fb-app-secret", "s", "--fb-graph-url", "http://graph.example"}, false},
        {{"--google-client-id", "g", "--google-jwks-url", "http://127.0.0.1:9/jwks"}, true},
        {{"--google-client-id", "g", "--google-jwks-url", "http://[::1]:9/jwks"}, true},
        {{"--google-client-id", "g", "--google-jwks-url", "http://127.attacker.example/jwks"}, false},
        {{"--apple-client-id", "a", "--apple-jwks-url", "ftp://keys.example"}, false},
        {{"--apple-client-id", "a", "--apple-jwks-url", "https://user@keys.example/"}, false},
        {{"--apple-jwks-url", "http://keys.example"}, true},  // unused while Apple is off
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(Settings::FromCommandLine(c.args, message, help).has_value(), c.accepted) << joined << message;
    }
    setenv("TILVO_FB_APP_SECRET", "from-env", 1);
    const auto s = Settings::FromCommandLine({"--fb-app-id", "1"}, message, help);
    // Unset before the assertion, so that a failure can't leave the secret in the environment for
    // later tests in this process.
    unsetenv("TILVO_FB_APP_SECRET");
    ASSERT_TRUE(s) << message;
    EXPECT_EQ(s->FbAppSecret, "from-env");
    EXPECT_TRUE(s->FacebookLinking());
}

TEST(Base64Url, DecodesOnlyWhatAnEncoderMakes) {
    // The last string has an explicit length because it ends in a zero byte, which would otherwise
    // be cut off as the terminator.
    for (const std::string& bytes : std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\xff\xfe\x00", 3)}) {
        EXPECT_EQ(Base64Url::Decode(Base64Url::Encode(bytes)), bytes);
    }
    // The bits of fb ff split into 62, 63 and 60, the last padded with two zero bits, which gives
    // "-", "_" and "8".
    EXPECT_EQ(Base64Url::Encode("\xfb\xff"), "-_8");
    // Refused in turn: padding, a lone character that can't fill a byte, nonzero leftover bits,
    // the standard alphabet's "+" and "/", and a space. "Zg" decodes to "f"; "Zh" would give the
    // same byte, so accepting it would allow two spellings of one value.
    for (const char* bad : {"Zg==", "Z", "Zh", "a+b/", "ab c"}) EXPECT_FALSE(Base64Url::Decode(bad)) << bad;
}

// The key set is fetched again on an unknown key id at most once a minute, and a fetch that
// fails keeps the keys known so far.
TEST(JwksCache, RefetchesForAnUnknownKeyIdAtMostOnceAMinute) {
    tilvo::test::FakeIdentityProvider provider;
    JwksCache cache(provider.JwksUrl());
    const std::string first = provider.CurrentKid();
    EXPECT_TRUE(cache.Find(first, 1000));
    EXPECT_TRUE(cache.Find(first, 1001));
    EXPECT_EQ(provider.JwksFetches(), 1);
    provider.RotateKey(false);
    const std::string second = provider.CurrentKid();
    EXPECT_FALSE(cache.Find(second, 1030));  // the last fetch is too recent
    EXPECT_FALSE(cache.Find(second, 1059));  // ... for a minute
    EXPECT_EQ(provider.JwksFetches(), 1);
    EXPECT_TRUE(cache.Find(second, 1060));
    EXPECT_EQ(provider.JwksFetches(), 2);
    EXPECT_FALSE(cache.Find("made-up", 1070));
    EXPECT_FALSE(cache.Find("made-up", 1080));
    EXPECT_EQ(provider.JwksFetches(), 2);
    provider.SetJwksAvailable(false);
    EXPECT_FALSE(cache.Find("made-up", 1200));
    EXPECT_EQ(provider.JwksFetches(), 3);
    EXPECT_TRUE(cache.Find(first, 1201));
    provider.SetJwksAvailable(true);
    provider.RotateKey(true);  // the first key withdrawn
    EXPECT_TRUE(cache.Find(provider.CurrentKid(), 1300));
    EXPECT_FALSE(cache.Find(first, 1301));
}

// The retention goes by the clock it is given: events older than their days and results beyond
// the bests older than theirs are dropped, those of the very moment of the cutoff kept, and a
// kind of 0 days kept for ever.
TEST(RetentionTask, DropsWhatIsOlderThanItsDaysByTheClockItIsGiven) {
    constexpr int64_t DAY = 24 * 3600;
    constexpr int64_t now = 4'000'000'000;  // long after the real clock: only the given one can decide
    struct Case {
        const char* name;
        int eventDays, scoreDays;
        int64_t eventsLeft, resultsLeft;
    };
    const Case cases[] = {
        {"both kinds", 30, 90, 2, 3},
        {"events kept for ever", 0, 90, 3, 3},
        {"results kept for ever", 30, 0, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = testing::TempDir() + "tilvo-retention-" + std::to_string(::getpid()) + ".db";
        std::filesystem::remove(file);
        auto store = OpenStorage("sqlite:" + file.string(), 1);
        bool created = false;
        const auto account = store->CreateAccount("retained-device", "Keeper", "{}", now - 200 * DAY, created);
        int64_t at = 638400000000000000LL;
        const auto add = [&](int score, int moves, int streak, int mismatches, double elapsed, int64_t receivedAt) {
            ScoreEntry e{{"tilvo.board.cube2x2", "Unlimited", "tilvo.theme.food"}, score, moves, elapsed, streak, mismatches, ++at, receivedAt};
            ASSERT_TRUE(store->AddScore(account.Id, e));
        };
        add(1830, 12, 12, 0, 80, now - 200 * DAY);     // the best score and moves: kept, however old
        add(810, 18, 6, 1, 70, now - 200 * DAY);       // the best time: kept
        add(510, 23, 1, 1, 90, now - 90 * DAY - 1);    // none of the bests, a second past its days: dropped
        add(510, 23, 1, 1, 95, now - 90 * DAY);        // at the cutoff: kept
        store->AddEvents({{1, "app_start", "u", "", now - 30 * DAY - 1}, {2, "app_start", "u", "", now - 30 * DAY}, {3, "app_start", "u", "", now}});
        const auto count = [&](const char* table) {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &q, nullptr);
            const int64_t n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
            sqlite3_finalize(q);
            sqlite3_close(db);
            return n;
        };
        {
            RetentionTask task(*store, c.eventDays, c.scoreDays, [] { return now; });
            // It prunes at once on its own thread; once the rows due are gone, the task is ended.
            const bool pruned = tilvo::engine::test::WaitUntil([&] { return count("events") <= c.eventsLeft && count("scores") <= c.resultsLeft; },
                                                               std::chrono::seconds(5));
            EXPECT_TRUE(pruned);
        }
        EXPECT_EQ(count("events"), c.eventsLeft);
        EXPECT_EQ(count("scores"), c.resultsLeft);
        store.reset();
        std::filesystem::remove(file);
    }
}

TEST(IdTokenVerifier, ExpiryHasAMinuteOfLeewayAndNoMore) {
    tilvo::test::FakeIdentityProvider provider;
    IdTokenVerifier verifier(provider.JwksUrl(), {"https://accounts.google.com", "accounts.google.com"}, "client");
    const int64_t now = tilvo::test::FakeIdentityProvider::Now();
    tilvo::test::FakeIdentityProvider::Claims c;
    c.Audience = "client";
    c.Subject = "s";
    // The verifier takes a list of issuers, and the token carries the second one, without the
    // scheme.
    c.Issuer = "accounts.google.com";
    // A token that expired 59 seconds ago still passes and one that expired 61 seconds ago fails;
    // exactly 60 is left untested.
    for (const auto& [expiresAt, verified] : {std::pair{now + 10, true}, {now - 59, true}, {now - 61, false}}) {
        c.ExpiresAt = expiresAt;
        EXPECT_EQ(verifier.Verify(provider.MintIdToken(c), "s", now).Verified, verified) << now - expiresAt;
    }
    c.ExpiresAt = now + 10;
    // The token is otherwise valid, so the refusal comes from the empty user id alone.
    EXPECT_EQ(verifier.Verify(provider.MintIdToken(c), "", now).Verified, false) << "no user id sent";
}

// Keys and inspections come over HTTPS only from a server whose certificate a trusted authority
// signed for its name: the same loopback server answers once its certificate is trusted.
TEST(ProviderClient, HttpsAnswersOnlyFromATrustedCertificate) {
    const tilvo::engine::test::TestCertificate certificate("IP:127.0.0.1");
    ASSERT_TRUE(certificate.Valid());
    tilvo::engine::test::LoopbackServer https(certificate.Certificate(), certificate.Key());
    https.Routes().Get("/keys", [](const httplib::Request&, httplib::Response& res) { res.set_content(R"({"keys":[]})", "application/json"); });
    https.Start();
    // This must run before SSL_CERT_FILE points to the certificate, as it shows the refusal
    // without that trust.
    EXPECT_FALSE(ProviderClient(https.Url("")).Get("/keys")) << "a certificate nobody vouches for";

    const std::string bundle = testing::TempDir() + "tilvo-provider-ca.pem";
    std::ofstream(bundle) << certificate.Pem();
    const char* before = std::getenv("SSL_CERT_FILE");
    // Copied at once, since setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    setenv("SSL_CERT_FILE", bundle.c_str(), 1);  // OpenSSL's default trust store, as a system's would be
    const auto answer = ProviderClient(https.Url("")).Get("/keys");
    // Restored before the assertions, including the case where the variable was not set at all, so
    // other tests see the trust store they started with.
    if (before) setenv("SSL_CERT_FILE", saved.c_str(), 1);
    else unsetenv("SSL_CERT_FILE");
    std::remove(bundle.c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Body, R"({"keys":[]})");
}

TEST(Settings, TransportLimitsHaveSafeDefaultsAndComeFromTheFileOrFlags) {
    const Settings defaults;
    EXPECT_EQ(defaults.MaxConnections, 10000);
    EXPECT_EQ(defaults.MaxConnectionsPerAddress, 64);
    EXPECT_EQ(defaults.HeadTimeoutSeconds, 10);
    EXPECT_EQ(defaults.IdleTimeoutSeconds, 5);
    const std::string path = testing::TempDir() + "tilvo-server-limits.json";
    std::ofstream(path) << R"({"max-connections": 500, "max-connections-per-address": 8, "head-timeout": 3, "min-body-rate": 64,
                              "idle-timeout": 2, "max-headers": 16, "max-header-bytes": 4096, "stop-grace": 1, "io-threads": 2})";
    std::string message;
    bool help = false;
    // The file sets max-headers to 16 and the flag to 20; the flag wins for that one setting and
    // the others keep their file values.
    auto s = Settings::FromCommandLine({"--config", path, "--max-headers", "20"}, message, help);
    std::remove(path.c_str());
    ASSERT_TRUE(s) << message;
    EXPECT_EQ(s->MaxConnections, 500);
    EXPECT_EQ(s->MaxConnectionsPerAddress, 8);
    EXPECT_EQ(s->HeadTimeoutSeconds, 3);
    EXPECT_EQ(s->MinBodyBytesPerSecond, 64);
    EXPECT_EQ(s->IdleTimeoutSeconds, 2);
    EXPECT_EQ(s->MaxHeaderCount, 20);
    EXPECT_EQ(s->MaxHeaderBytes, 4096);
    EXPECT_EQ(s->StopGraceSeconds, 1);
    EXPECT_EQ(s->EffectiveIoThreads(), 2);
    // Each flag and its value are passed here as one argument joined by "=". Zero is refused for
    // these limits and the rate, and so is a header size as small as 10 bytes.
    for (const char* bad : {"--max-connections=0", "--head-timeout=0", "--max-header-bytes=10", "--min-body-rate=0"}) {
        EXPECT_FALSE(Settings::FromCommandLine({bad}, message, help)) << bad;
    }
}

// A PROXY header arrives in pieces like any bytes; one that cannot be read closes the connection.
TEST(ProxyHeader, ReadsBothVersionsInPiecesAndRefusesWhatIsNotOne) {
    using State = ProxyHeader::State;
    const std::string v2 = std::string("\r\n\r\n\0\r\nQUIT\n", 12) + std::string("\x21\x21\x00\x24", 4) + std::string(15, '\0') + "\x01" +
                           std::string(20, '\0');  // TCP over IPv6 from ::1
    const struct {
        std::string bytes;
        State what;
        size_t length;
        const char* client;
    } cases[] = {
        {"GET / HTTP/1.1\r\n", State::NoHeader, 0, ""},
        {"PRO", State::Incomplete, 0, ""},
        {"PROXY TCP4 192.0.2.1 127.0.0.1 1 2", State::Incomplete, 0, ""},
        {"PROXY TCP4 192.0.2.1 127.0.0.1 1 2\r\nGET", State::Done, 36, "192.0.2.1"},
        {"PROXY TCP6 ::ffff:192.0.2.2 ::1 1 2\r\n", State::Done, 37, "192.0.2.2"},
        {"PROXY TCP4 nowhere 127.0.0.1 1 2\r\n", State::Bad, 0, ""},
        {"PROXY " + std::string(120, 'x'), State::Bad, 0, ""},
        {v2.substr(0, 14), State::Incomplete, 0, ""},
        {v2 + "GET", State::Done, 52, "::1"},
        {std::string("\r\n\r\n\0\r\nQUIT\n", 12) + std::string("\x20\x00\x00\x00", 4), State::Done, 16, ""},  // LOCAL
        {std::string("\r\n\r\n\0\r\nQUIT\n", 12) + std::string("\x31\x11\x00\x0c", 4), State::Bad, 0, ""},  // version 3
    };
    for (const auto& c : cases) {
        const auto parsed = ProxyHeader::Parse(c.bytes);
        EXPECT_EQ(parsed.What, c.what) << c.bytes;
        EXPECT_EQ(parsed.Length, c.length) << c.bytes;
        EXPECT_EQ(parsed.Client, c.client) << c.bytes;
    }
}

TEST(TrustedProxies, RangesMatchByTheirBitsAndBadOnesAreRefused) {
    TrustedProxies proxies;
    std::string error;
    for (const char* range : {"10.1.0.0/16", " 192.0.2.7 ", "2001:db8::/32", "0.0.0.0/0"}) {
        TrustedProxies one;
        ASSERT_TRUE(one.Add(range, error)) << range << error;
    }
    ASSERT_TRUE(proxies.Add("10.1.0.0/16", error));
    ASSERT_TRUE(proxies.Add("2001:db8::/32", error));
    for (const char* bad : {"10.1.0.0/33", "10.1.0.0/", "example.org", "2001:db8::/129", ""}) EXPECT_FALSE(TrustedProxies().Add(bad, error)) << bad;
    const std::pair<const char*, bool> addresses[] = {
        {"10.1.200.3", true}, {"10.2.0.1", false}, {"::ffff:10.1.0.9", true}, {"2001:db8:ff::1", true}, {"2001:db9::1", false}, {"nonsense", false}};
    for (const auto& [address, trusted] : addresses) EXPECT_EQ(proxies.Trusts(address), trusted) << address;
}
