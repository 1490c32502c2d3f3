#include "server/Migrations.h"

namespace tilvo::server {

namespace {
std::string Replace(std::string sql, const std::string& from, const std::string& to) {
    for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size())) sql.replace(at, from.size(), to);
    return sql;
}
}  // namespace

std::vector<std::vector<std::string>> Migrations::Steps(Dialect dialect) {
    const std::vector<std::vector<std::string>> generic{
        {
            "CREATE TABLE accounts (id ID_COLUMN, local_id TEXT NOT NULL UNIQUE, name TEXT NOT NULL, environment TEXT NOT NULL,"
            " created_at BIGINT NOT NULL, seen_at BIGINT NOT NULL)",
            "CREATE TABLE credentials (id ID_COLUMN, account_id BIGINT NOT NULL REFERENCES accounts(id), selector TEXT NOT NULL UNIQUE,"
            " hash TEXT NOT NULL, created_at BIGINT NOT NULL)",
            "CREATE INDEX credentials_account ON credentials (account_id)",
            "CREATE TABLE tokens (hash TEXT PRIMARY KEY, account_id BIGINT NOT NULL REFERENCES accounts(id), expires_at BIGINT NOT NULL)",
            "CREATE INDEX tokens_account ON tokens (account_id, expires_at)",
            "CREATE TABLE saves (id ID_COLUMN, account_id BIGINT NOT NULL REFERENCES accounts(id), data TEXT NOT NULL, saved_at BIGINT NOT NULL)",
            "CREATE INDEX saves_account ON saves (account_id, id)",
            "CREATE TABLE scores (id ID_COLUMN, account_id BIGINT NOT NULL REFERENCES accounts(id), board_id TEXT NOT NULL, mode TEXT NOT NULL,"
            " theme_id TEXT NOT NULL, score BIGINT NOT NULL, moves BIGINT NOT NULL, elapsed REAL_TYPE NOT NULL, match_streak BIGINT NOT NULL,"
            " mismatch_streak BIGINT NOT NULL, score_at BIGINT NOT NULL, received_at BIGINT NOT NULL)",
            "CREATE INDEX scores_account ON scores (account_id)",
            "CREATE TABLE bests (account_id BIGINT NOT NULL REFERENCES accounts(id), board_id TEXT NOT NULL, mode TEXT NOT NULL,"
            " theme_id TEXT NOT NULL, best_score BIGINT NOT NULL, best_time REAL_TYPE NOT NULL, best_moves BIGINT NOT NULL,"
            " best_streak BIGINT NOT NULL, games BIGINT NOT NULL, PRIMARY KEY (account_id, board_id, mode, theme_id))",
            "CREATE INDEX bests_by_score ON bests (board_id, mode, theme_id, best_score DESC, account_id)",
            "CREATE INDEX bests_by_time ON bests (board_id, mode, theme_id, best_time, account_id)",
            "CREATE INDEX bests_by_moves ON bests (board_id, mode, theme_id, best_moves, account_id)",
            "CREATE TABLE events (id ID_COLUMN, time BIGINT NOT NULL, name TEXT NOT NULL, user_id TEXT NOT NULL, data TEXT NOT NULL,"
            " received_at BIGINT NOT NULL)",
        },
        {
            // Nothing reads results by account (the bests table answers that), and the index
            // cost every result a page more in each commit.
            "DROP INDEX scores_account",
        },
        {
            // A result is recorded once: a device that resends one whose answer it never saw
            // must not count the game twice. Copies already stored are folded into the first.
            "DELETE FROM scores WHERE id NOT IN (SELECT MIN(id) FROM scores GROUP BY account_id, board_id, mode, theme_id, score_at, score)",
            "CREATE UNIQUE INDEX scores_once ON scores (account_id, score_at, board_id, mode, theme_id, score)",
        },
        {
            // A sign-in identity belongs to one account at most: the key, not a lookup before
            // the insert, settles two links of one identity at once.
            "CREATE TABLE identities (provider TEXT NOT NULL, subject TEXT NOT NULL, account_id BIGINT NOT NULL REFERENCES accounts(id),"
            " name TEXT NOT NULL, picture_url TEXT NOT NULL, linked_at BIGINT NOT NULL, PRIMARY KEY (provider, subject))",
            "ALTER TABLE accounts ADD COLUMN picture_url TEXT NOT NULL DEFAULT ''",
        },
        {
            // The daily deal: an account's first result of a day and board is its entry, once
            // (the key decides between two entries at the same moment); the id orders equal scores.
            "CREATE TABLE daily_entries (id ID_COLUMN, account_id BIGINT NOT NULL REFERENCES accounts(id), played_on TEXT NOT NULL,"
            " board_id TEXT NOT NULL, theme_id TEXT NOT NULL, score BIGINT NOT NULL, moves BIGINT NOT NULL, elapsed REAL_TYPE NOT NULL,"
            " match_streak BIGINT NOT NULL, score_at BIGINT NOT NULL, received_at BIGINT NOT NULL)",
            "CREATE UNIQUE INDEX daily_once ON daily_entries (account_id, played_on, board_id)",
            "CREATE INDEX daily_by_score ON daily_entries (played_on, board_id, score DESC, id)",
        },
    };
    const bool sqlite = dialect == Dialect::Sqlite;
    std::vector<std::vector<std::string>> steps;
    for (const auto& step : generic) {
        std::vector<std::string> statements;
        for (const auto& sql : step) {
            // In SQLite only "INTEGER PRIMARY KEY" is the row id; BIGINT there is a 64-bit integer as well.
            statements.push_back(Replace(Replace(sql, "ID_COLUMN", sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY"), "REAL_TYPE",
                                         sqlite ? "REAL" : "DOUBLE PRECISION"));
        }
        steps.push_back(std::move(statements));
    }
    return steps;
}

}  // namespace tilvo::server
