// The storage ceiling for "/score" on SQLite (one committed single-row insert per loop, WAL,
// the server's own pragmas) and the password hash alone, the ceiling for "/signup".
#include "server/Crypto.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

void BM_SqliteCommittedInsert(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / ("tilvo-ceiling-" + std::to_string(getpid()) + ".db");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE scores (id INTEGER PRIMARY KEY, account_id BIGINT, board_id TEXT, mode TEXT, theme_id TEXT, score BIGINT,"
                 " moves BIGINT, elapsed REAL, match_streak BIGINT, mismatch_streak BIGINT, score_at BIGINT, received_at BIGINT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO scores (account_id, board_id, mode, theme_id, score, moves, elapsed, match_streak, mismatch_streak, score_at,"
                       " received_at) VALUES (1, 'tilvo.board.cube2x2', 'Unlimited', 'tilvo.theme.food', 1830, 12, 80.5, 12, 0, 638400000000000000, 1)",
                       -1, &insert, nullptr);
    for (auto _ : state) {
        // Autocommit: each step is its own committed transaction.
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(insert);
    sqlite3_close(db);
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ec);
}
// Wall time, as wrk measures the server: the loop also waits for the syncs of its checkpoints,
// and a rate from CPU time alone leaves those out (here it came out about 1.6 times as high).
BENCHMARK(BM_SqliteCommittedInsert)->UseRealTime();

void BM_PasswordHash(benchmark::State& state) {
    const std::string password = tilvo::server::Crypto::RandomBase64Url(27);
    for (auto _ : state) benchmark::DoNotOptimize(tilvo::server::Crypto::HashPassword(password));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PasswordHash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
