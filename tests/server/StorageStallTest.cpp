// Storage that stops answering, against the real binary: a PostgreSQL paused with SIGSTOP, a
// SQLite file another process keeps locked, writes that fail on a full disk. Routes that need no
// storage keep answering, /health says so at once, and storage calls end at their deadline.
#include "PgCluster.h"
#include "ServerProcess.h"
#include "MissingTool.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace tilvo::server::test;
using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Answer {
    int Status = -1;
    std::string Code = "(no reply)";
    Clock::time_point Sent;
    Clock::time_point At;
};

// One request on a fresh connection, waiting far longer than any deadline of the server's.
Answer Call(int port, const std::string& method, const std::string& path, const std::string& body = "") {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    Answer answer;
    answer.Sent = Clock::now();
    const auto res = method == "GET" ? client.Get(path) : client.Post(path, body, "application/json");
    answer.At = Clock::now();
    if (!res) return answer;
    answer.Status = res->status;
    const json reply = json::parse(res->body, nullptr, false);
    answer.Code = reply.is_object() ? reply.value("code", "") : "(not JSON)";
    return answer;
}

class StorageStalls : public ::testing::Test {
protected:
    std::unique_ptr<ServerProcess> Start(const std::string& db, std::vector<std::string> args) {
        args.insert(args.end(), {"--db", db, "--signup-rate", "0", "--access-log", "off"});
        return std::make_unique<ServerProcess>(args, _dir.Path() / "server.log");
    }
    std::string Log() const {
        std::ifstream in(_dir.Path() / "server.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Local id and token of a new account.
    std::pair<std::string, std::string> Signup(const ServerProcess& server, const std::string& localId) {
        const json reply = server.PostJson("/signup", {{"localId", localId}, {"environment", ""}});
        EXPECT_EQ(reply.value("error", -1), 0) << reply.dump();
        return {localId, reply.value("token", "")};
    }
    TempDir _dir;
};

// The database host stalls for longer than the client waits: calls that need it answer
// SERVER-EUNAVAILABLE at their deadline, more of them at once than the server has threads, while
// the configuration is answered throughout and /health turns 503 without waiting on storage.
TEST_F(StorageStalls, APausedPostgresAnswersUnavailableAtTheDeadlineAndEveryOtherRouteMeanwhile) {
    std::string why;
    PgCluster* cluster = PgCluster::Shared(why);
    if (!cluster) TILVO_SKIP_OR_FAIL_MISSING("PostgreSQL (" + why + ")");
    // Storage calls answer at 2.5 s (the deadline and half a second for an answer); socket threads
    // held in them until then must not hold the configuration's connections.
    auto server = Start(cluster->CreateDatabase(), {"--db-timeout", "2", "--io-threads", "4", "--threads", "12"});
    const auto [localId, token] = Signup(*server, "stalled-device");
    const std::string mine = "/mydata?localId=" + localId + "&authToken=" + token;
    ASSERT_EQ(Call(server->Port(), "GET", mine).Code, "");

    constexpr auto STALL = 8s;
    ASSERT_TRUE(cluster->Pause());
    const auto pausedAt = Clock::now();
    const auto stallEnds = pausedAt + STALL;
    const auto after = [&](const Answer& answer) { return std::chrono::duration_cast<std::chrono::milliseconds>(answer.At - pausedAt); };
    std::vector<Answer> storage(12);
    std::vector<std::thread> callers;
    for (auto& answer : storage) callers.emplace_back([&, port = server->Port()] { answer = Call(port, "GET", mine); });

    Answer health;
    std::vector<Answer> config;
    while (Clock::now() < stallEnds - 2s && (health.Status != 503 || config.size() < 10)) {
        if (health.Status != 503) health = Call(server->Port(), "GET", "/health");
        config.push_back(Call(server->Port(), "GET", "/config"));
        std::this_thread::sleep_for(100ms);
    }
    for (auto& caller : callers) caller.join();
    cluster->Resume();

    EXPECT_EQ(health.Status, 503) << "no 503 from /health while the database was paused";
    EXPECT_EQ(health.Code, "HEALTH-ESTORAGE");
    EXPECT_LT(after(health), 3s) << "/health took this long to say the database is away";
    ASSERT_GE(config.size(), 10u);
    for (const auto& answer : config) {
        EXPECT_EQ(answer.Status, 200) << "/config during the stall";
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(answer.At - answer.Sent), 1s) << "/config waited for a storage call";
    }
    for (const auto& answer : storage) {
        EXPECT_EQ(answer.Status, 503) << "a storage call during the stall";
        EXPECT_EQ(answer.Code, "SERVER-EUNAVAILABLE");
        EXPECT_LT(after(answer), STALL) << "a storage call was answered only once the database came back";
    }

    // Back: service resumes by itself.
    const auto pause = [] { std::this_thread::sleep_for(100ms); };
    const bool resumed = tilvo::engine::test::WaitUntil([&] { return Call(server->Port(), "GET", mine).Code == ""; }, pause, 20s);
    EXPECT_TRUE(resumed) << Log();
    EXPECT_TRUE(tilvo::engine::test::WaitUntil([&] { return Call(server->Port(), "GET", "/health").Status == 200; }, pause, 5s));
}

// Another process keeps the SQLite file's write lock: a write waits for it up to the deadline and
// then answers that storage is unavailable, instead of holding its request for as long as the lock.
TEST_F(StorageStalls, ASqliteWriteLockHeldElsewhereIsWaitedForUpToTheDeadline) {
    const auto file = _dir.Path() / "tilvo.db";
    auto server = Start("sqlite:" + file.string(), {"--db-timeout", "1"});
    const auto [localId, token] = Signup(*server, "locked-device");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto lockedAt = Clock::now();
    const json save = {{"localId", localId}, {"authToken", token}, {"saveData", "{}"}};
    const Answer held = Call(server->Port(), "POST", "/save", save.dump());
    EXPECT_EQ(held.Status, 503);
    EXPECT_EQ(held.Code, "SERVER-EUNAVAILABLE");
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(held.At - lockedAt), 4s) << "the write waited beyond its deadline";
    EXPECT_EQ(Call(server->Port(), "GET", "/mydata?localId=" + localId + "&authToken=" + token).Code, "") << "reads do not wait for writers";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Call(server->Port(), "POST", "/save", save.dump()).Code, "");
}

// Writes failing while reads answer (a full disk, here the server's file-size limit): /health
// says so while they fail and is well again once one succeeds.
TEST_F(StorageStalls, HealthIsUnwellWhileWritesFailAndWellOnceOneSucceeds) {
    const auto file = _dir.Path() / "tilvo.db";
    auto server = Start("sqlite:" + file.string(), {});
    const auto [localId, token] = Signup(*server, "full-disk-device");
    ASSERT_EQ(Call(server->Port(), "GET", "/health").Status, 200);
    std::error_code ec;
    uintmax_t largest = 0;
    for (const char* suffix : {"", "-wal"}) largest = std::max(largest, std::filesystem::file_size(file.string() + suffix, ec));
    const auto limit = [&](rlim_t bytes) {
        const rlimit value{bytes, RLIM_INFINITY};
        return prlimit(server->Pid(), RLIMIT_FSIZE, &value, nullptr) == 0;
    };
    ASSERT_TRUE(limit(largest + 4096));  // no file of the server's may grow: the disk is full
    const json save = {{"localId", localId}, {"authToken", token}, {"saveData", json{{"blob", std::string(200 * 1024, 'x')}}.dump()}};
    const Answer failed = Call(server->Port(), "POST", "/save", save.dump());
    EXPECT_EQ(failed.Code, "SERVER-EINTERNAL");
    int status = 0;
    const json health = server->Get("/health", &status);
    EXPECT_EQ(status, 503);
    EXPECT_EQ(health.is_object() ? health.value("message", "") : "(no reply)", "storage writes failing") << health.dump();
    EXPECT_EQ(Call(server->Port(), "GET", "/mydata?localId=" + localId + "&authToken=" + token).Code, "") << "reads still answer";

    ASSERT_TRUE(limit(RLIM_INFINITY));  // room again
    EXPECT_EQ(Call(server->Port(), "POST", "/save", save.dump()).Code, "") << Log();
    EXPECT_EQ(Call(server->Port(), "GET", "/health").Status, 200);
}

}  // namespace
