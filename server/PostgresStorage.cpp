// [SECTION] connections and transactions  [SECTION] the database: opening, schema
// [SECTION] accounts, credentials and tokens  [SECTION] saves  [SECTION] scores  [SECTION] leaderboards
// [SECTION] daily entries  [SECTION] identities  [SECTION] events
#include "server/PostgresStorage.h"

#include "server/Migrations.h"
#include "server/PostgresConnection.h"

#include <fmt/format.h>

#include <algorithm>

namespace tilvo::server {

// ---------------------------------------------------------------- [SECTION] connections and transactions
// One connection of the pool for the length of one call. Connecting and dropping connections
// happen outside the pool's lock, and nothing waits without a bound: a database that is down
// makes calls fail at once with StorageUnavailable, one that does not answer makes them fail at
// the call's deadline (the wait for a free connection included), and the first call after it is
// back connects.
namespace {
constexpr auto RETRY_INTERVAL = std::chrono::milliseconds(500);  // between attempts while the database is unreachable
// Beyond the statement timeout, for the answer to come: the database's own cancel comes first
// and keeps the connection, this deadline only ends waits on a database that cannot answer.
constexpr auto ANSWER_GRACE = std::chrono::milliseconds(500);
constexpr auto DEADLINE_WATCH = std::chrono::milliseconds(50);  // how often calls are held to their deadlines
}  // namespace

class PostgresStorage::Lease {
public:
    explicit Lease(PostgresStorage& owner) : _owner(owner) {
        const auto deadline = std::chrono::steady_clock::now() + owner._timeout + ANSWER_GRACE;
        std::unique_lock lock(owner._mutex);
        auto refuseWhileUnreachable = [&] {
            if (std::chrono::steady_clock::now() < owner._retryAt) throw StorageUnavailable("PostgreSQL is unreachable");
        };
        refuseWhileUnreachable();
        if (!owner._released.wait_until(lock, deadline, [&] { return !owner._idle.empty() || owner._open < owner._poolSize; }))
            throw StorageUnavailable("every PostgreSQL connection is busy");
        refuseWhileUnreachable();
        _generation = owner._generation;
        if (!owner._idle.empty()) {
            _connection = std::move(owner._idle.back());
            owner._idle.pop_back();
            owner._leased.push_back({_connection.get(), deadline});
            return;
        }
        ++owner._open;
        lock.unlock();
        try {
            _connection = std::make_unique<PostgresConnection>(owner._url, owner._timeout, deadline);
            std::lock_guard relock(owner._mutex);
            owner._leased.push_back({_connection.get(), deadline});
        } catch (const StorageError&) {
            std::lock_guard relock(owner._mutex);
            --owner._open;
            owner._retryAt = std::chrono::steady_clock::now() + RETRY_INTERVAL;
            owner._released.notify_one();
            throw;
        }
    }
    ~Lease() { Give(); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PostgresConnection* operator->() { return _connection.get(); }
    PostgresConnection& operator*() { return *_connection; }

private:
    void Give() {
        std::vector<std::unique_ptr<PostgresConnection>> dropped;  // closed after the lock is left
        {
            std::lock_guard lock(_owner._mutex);
            const auto it = std::find_if(_owner._leased.begin(), _owner._leased.end(), [&](const Leased& l) { return l.Connection == _connection.get(); });
            if (it != _owner._leased.end()) {
                *it = _owner._leased.back();
                _owner._leased.pop_back();
            }
            if (!_connection->Lost() && _generation == _owner._generation) {
                _owner._idle.push_back(std::move(_connection));
            } else {
                if (_generation == _owner._generation) {
                    // The first to see the loss: the idle connections went with the same server.
                    ++_owner._generation;
                    dropped = std::move(_owner._idle);
                    _owner._idle.clear();
                    _owner._open -= dropped.size();
                }
                dropped.push_back(std::move(_connection));
                --_owner._open;
            }
        }
        _owner._released.notify_all();
    }
    PostgresStorage& _owner;
    std::unique_ptr<PostgresConnection> _connection;
    uint64_t _generation = 0;
};

namespace {
std::string S(int64_t v) { return std::to_string(v); }
// Seventeen significant digits bring a double back exactly: 0.1 goes out as 0.10000000000000001
// and reads back as the same value.
std::string S(double v) { return fmt::format("{:.17g}", v); }

// Nothing is kept unless Commit() is reached: leaving the scope without it (an exception) rolls it all back.
class Transaction {
public:
    // Declare a Transaction after the Lease it uses: locals are destroyed in reverse order, so it
    // ends before the connection goes back to the pool.
    explicit Transaction(PostgresConnection& c) : _c(c) { _c.Execute("BEGIN"); }
    ~Transaction() {
        if (!_done) {
            // ROLLBACK can fail on a lost connection, and an exception leaving a destructor would
            // end the program.
            try {
                _c.Execute("ROLLBACK");
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        _c.Execute("COMMIT");
        _done = true;
    }

private:
    PostgresConnection& _c;
    bool _done = false;
};

int64_t Int(const PGresult* r, int row, int col) { return std::stoll(PQgetvalue(r, row, col)); }
std::string Text(const PGresult* r, int row, int col) { return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col))); }
}  // namespace

// ---------------------------------------------------------------- [SECTION] the database: opening, schema
PostgresStorage::PostgresStorage(const std::string& url, int poolSize, std::chrono::milliseconds timeout)
    : _url(url), _poolSize(static_cast<size_t>(std::max(1, poolSize))), _timeout(timeout) {
    // At most one entry a connection: leasing and giving back never allocate under the lock.
    _leased.reserve(_poolSize);
    Migrate();
    _watch = std::thread([this] { WatchDeadlines(); });
}

PostgresStorage::~PostgresStorage() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _watchWake.notify_all();
    if (_watch.joinable()) _watch.join();
    std::lock_guard lock(_mutex);
    _idle.clear();
}

// A call past its deadline is waiting on a database that does not answer: its connection is
// abandoned, which ends the wait.
void PostgresStorage::WatchDeadlines() {
    std::unique_lock lock(_mutex);
    while (!_watchWake.wait_for(lock, DEADLINE_WATCH, [this] { return _stopping; })) {
        const auto now = std::chrono::steady_clock::now();
        for (const Leased& leased : _leased) {
            if (now >= leased.Deadline) leased.Connection->Abandon();
        }
    }
}

void PostgresStorage::Migrate() {
    // Its own connection without deadlines: another instance may hold the lock for its own steps.
    auto c = std::make_unique<PostgresConnection>(_url);
    // Instances starting together take turns, so each step runs once.
    c->Execute("SELECT pg_advisory_lock(736173)");
    try {
        c->Execute("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
        Transaction tx(*c);
        auto r = c->Run("SELECT version FROM schema_version", {});
        int64_t version = 0;
        if (PQntuples(r.get()) > 0) version = Int(r.get(), 0, 0);
        else c->Run("INSERT INTO schema_version (version) VALUES (0)", {});
        const auto steps = Migrations::Steps(Migrations::Dialect::Postgres);
        for (size_t i = static_cast<size_t>(version); i < steps.size(); ++i) {
            for (const auto& sql : steps[i]) c->Execute(sql);
        }
        c->Run("UPDATE schema_version SET version = $1", {S(static_cast<int64_t>(steps.size()))});
        tx.Commit();
    } catch (...) {
        c->Execute("SELECT pg_advisory_unlock(736173)");
        throw;
    }
    c->Execute("SELECT pg_advisory_unlock(736173)");
}

// Uses the pool as the other calls do, so a dead connection found here is dropped with the idle
// ones and the next call connects anew.
bool PostgresStorage::Ping() {
    try {
        Lease c(*this);
        auto r = c->Run("SELECT 1", {});
        return PQntuples(r.get()) == 1;
    } catch (const StorageError&) {
        return false;
    }
}

// ---------------------------------------------------------------- [SECTION] accounts, credentials and tokens
std::optional<Account> PostgresStorage::FindAccount(const std::string& localId) {
    Lease c(*this);
    auto r = c->Run("SELECT id, local_id, name FROM accounts WHERE local_id = $1", {localId});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return Account{Int(r.get(), 0, 0), Text(r.get(), 0, 1), Text(r.get(), 0, 2)};
}

Account PostgresStorage::CreateAccount(const std::string& localId, const std::string& name, const std::string& environment, int64_t now,
                                       bool& created) {
    Lease c(*this);
    // RETURNING gives a row if this call inserted it and none if local_id was taken, and that sets
    // created. The second query reads the account in both cases; one that existed keeps its name
    // and environment.
    auto r = c->Run(
        "INSERT INTO accounts (local_id, name, environment, created_at, seen_at) VALUES ($1, $2, $3, $4, $4) ON CONFLICT (local_id) DO NOTHING "
        "RETURNING id",
        {localId, name, environment, S(now)});
    created = PQntuples(r.get()) == 1;
    auto q = c->Run("SELECT id, local_id, name FROM accounts WHERE local_id = $1", {localId});
    if (PQntuples(q.get()) == 0) throw StorageError("account vanished after insert");
    return Account{Int(q.get(), 0, 0), Text(q.get(), 0, 1), Text(q.get(), 0, 2)};
}

void PostgresStorage::UpdateEnvironment(int64_t accountId, const std::string& environment, int64_t now) {
    Lease c(*this);
    c->Run("UPDATE accounts SET environment = $1, seen_at = $2 WHERE id = $3", {environment, S(now), S(accountId)});
}

void PostgresStorage::AddCredential(int64_t accountId, const std::string& selector, const std::string& passwordHash, int64_t now) {
    Lease c(*this);
    c->Run("INSERT INTO credentials (account_id, selector, hash, created_at) VALUES ($1, $2, $3, $4)", {S(accountId), selector, passwordHash, S(now)});
}

std::optional<std::string> PostgresStorage::CredentialHash(int64_t accountId, const std::string& selector) {
    Lease c(*this);
    auto r = c->Run("SELECT hash FROM credentials WHERE account_id = $1 AND selector = $2", {S(accountId), selector});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return Text(r.get(), 0, 0);
}

void PostgresStorage::AddToken(int64_t accountId, const std::string& tokenHash, int64_t expiresAt, int64_t now) {
    Lease c(*this);
    Transaction tx(*c);
    // A new token clears the account's expired ones, so they do not pile up. The bound matches
    // TokenAccount: a token with expires_at 500 works at 499 and is dead at 500.
    c->Run("DELETE FROM tokens WHERE account_id = $1 AND expires_at <= $2", {S(accountId), S(now)});
    c->Run("INSERT INTO tokens (hash, account_id, expires_at) VALUES ($1, $2, $3)", {tokenHash, S(accountId), S(expiresAt)});
    tx.Commit();
}

std::optional<TokenOwner> PostgresStorage::TokenAccount(const std::string& localId, const std::string& tokenHash, int64_t now) {
    Lease c(*this);
    // The join ties the token to the account the caller names; a valid token sent with another
    // local_id finds nothing.
    auto r = c->Run(
        "SELECT t.account_id, t.expires_at FROM tokens t JOIN accounts a ON a.id = t.account_id WHERE t.hash = $1 AND a.local_id = $2"
        " AND t.expires_at > $3",
        {tokenHash, localId, S(now)});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return TokenOwner{Int(r.get(), 0, 0), Int(r.get(), 0, 1)};
}

// ---------------------------------------------------------------- [SECTION] saves
void PostgresStorage::StoreSave(int64_t accountId, const std::string& saveData, int64_t now, int keep) {
    Lease c(*this);
    Transaction tx(*c);
    // The new save goes in first and, having the highest id, counts towards keep. With keep 3 and
    // saves 4, 5 and 6, adding 7 deletes 4. keep must be at least 1: at 0 the new save would be
    // deleted too.
    c->Run("INSERT INTO saves (account_id, data, saved_at) VALUES ($1, $2, $3)", {S(accountId), saveData, S(now)});
    c->Run("DELETE FROM saves WHERE account_id = $1 AND id NOT IN (SELECT id FROM saves WHERE account_id = $1 ORDER BY id DESC LIMIT $2)",
           {S(accountId), S(static_cast<int64_t>(keep))});
    tx.Commit();
}

// ---------------------------------------------------------------- [SECTION] scores
bool PostgresStorage::AddScore(int64_t accountId, const ScoreEntry& e) {
    Lease c(*this);
    Transaction tx(*c);
    // ON CONFLICT without a target covers the scores_once index, so a result sent twice gives no
    // row the second time.
    const auto inserted = c->Run("INSERT INTO scores (account_id, board_id, mode, theme_id, score, moves, elapsed, match_streak, mismatch_streak, score_at, received_at)"
           " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) ON CONFLICT DO NOTHING RETURNING id",
           {S(accountId), e.Key.BoardId, e.Key.Mode, e.Key.ThemeId, S(int64_t{e.Score}), S(int64_t{e.Moves}), S(e.Elapsed),
            S(int64_t{e.MatchStreak}), S(int64_t{e.MismatchStreak}), S(e.ScoreAt), S(e.ReceivedAt)});
    if (PQntuples(inserted.get()) == 0) return false;  // recorded before: the bests have it already
    // A first game starts the row with games = 1; later ones merge into it. A best score of 500,
    // time of 40 and 20 moves merged with a game of 450, 35.5 and 22 become 500, 35.5 and 20, so
    // the values may come from different games.
    c->Run("INSERT INTO bests (account_id, board_id, mode, theme_id, best_score, best_time, best_moves, best_streak, games)"
           " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 1) ON CONFLICT (account_id, board_id, mode, theme_id) DO UPDATE SET"
           " best_score = GREATEST(bests.best_score, excluded.best_score), best_time = LEAST(bests.best_time, excluded.best_time),"
           " best_moves = LEAST(bests.best_moves, excluded.best_moves), best_streak = GREATEST(bests.best_streak, excluded.best_streak),"
           " games = bests.games + 1",
           {S(accountId), e.Key.BoardId, e.Key.Mode, e.Key.ThemeId, S(int64_t{e.Score}), S(e.Elapsed), S(int64_t{e.Moves}), S(int64_t{e.MatchStreak})});
    tx.Commit();
    return true;
}

bool PostgresStorage::HasScore(int64_t accountId, const ScoreEntry& e) {
    Lease c(*this);
    auto r = c->Run("SELECT 1 FROM scores WHERE account_id = $1 AND score_at = $2 AND board_id = $3 AND mode = $4 AND theme_id = $5 AND score = $6",
                    {S(accountId), S(e.ScoreAt), e.Key.BoardId, e.Key.Mode, e.Key.ThemeId, S(int64_t{e.Score})});
    return PQntuples(r.get()) > 0;
}

std::vector<BestScore> PostgresStorage::BestScores(int64_t accountId) {
    Lease c(*this);
    auto r = c->Run(
        "SELECT board_id, mode, theme_id, best_score, best_moves, best_time, best_streak, games FROM bests WHERE account_id = $1"
        " ORDER BY board_id, mode, theme_id",
        {S(accountId)});
    std::vector<BestScore> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        out.push_back(BestScore{{Text(r.get(), i, 0), Text(r.get(), i, 1), Text(r.get(), i, 2)},
                                static_cast<int>(Int(r.get(), i, 3)),
                                static_cast<int>(Int(r.get(), i, 4)),
                                std::stod(PQgetvalue(r.get(), i, 5)),
                                static_cast<int>(Int(r.get(), i, 6)),
                                static_cast<int>(Int(r.get(), i, 7))});
    }
    return out;
}

// ---------------------------------------------------------------- [SECTION] leaderboards
namespace {
// The three lists of a board, mode and theme: each list reads the first rows of its index of the
// bests and joins the player's name. The outer order only keeps each list together and in its
// own order ("sort_key" is the value, negated for the score list).
constexpr const char* LEADERBOARDS_SQL =
    "(SELECT 0 AS kind, b.account_id AS account_id, a.name, b.best_score AS value, a.picture_url, -b.best_score AS sort_key FROM bests b"
    " JOIN accounts a ON a.id = b.account_id WHERE b.board_id = $1 AND b.mode = $2 AND b.theme_id = $3 ORDER BY b.best_score DESC, b.account_id LIMIT $4)"
    " UNION ALL (SELECT 1 AS kind, b.account_id AS account_id, a.name, b.best_time AS value, a.picture_url, b.best_time AS sort_key FROM bests b"
    " JOIN accounts a ON a.id = b.account_id WHERE b.board_id = $1 AND b.mode = $2 AND b.theme_id = $3 ORDER BY b.best_time, b.account_id LIMIT $4)"
    " UNION ALL (SELECT 2 AS kind, b.account_id AS account_id, a.name, b.best_moves AS value, a.picture_url, b.best_moves AS sort_key FROM bests b"
    " JOIN accounts a ON a.id = b.account_id WHERE b.board_id = $1 AND b.mode = $2 AND b.theme_id = $3 ORDER BY b.best_moves, b.account_id LIMIT $4)"
    " ORDER BY kind, sort_key, account_id";
}  // namespace

// Runs one query for all three lists, each cut to limit rows, so a limit of 10 gives up to 30
// rows. kind is the index into ByKind. UNION ALL turns value into double precision because
// best_time is, so stod reads scores and moves as well.
LeaderboardLists PostgresStorage::Leaderboards(const ScoreKey& key, int limit) {
    Lease c(*this);
    auto r = c->Run(LEADERBOARDS_SQL, {key.BoardId, key.Mode, key.ThemeId, S(static_cast<int64_t>(limit))});
    LeaderboardLists lists;
    for (auto& rows : lists.ByKind) rows.reserve(static_cast<size_t>(std::max(0, limit)));
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        lists.ByKind.at(static_cast<size_t>(Int(r.get(), i, 0))).push_back(LeaderboardRow{Int(r.get(), i, 1), Text(r.get(), i, 2), std::stod(PQgetvalue(r.get(), i, 3)), 0, Text(r.get(), i, 4)});
    }
    AssignRanks(lists);
    return lists;
}

// ---------------------------------------------------------------- [SECTION] daily entries
namespace {
// The account's entry of a day and board with its rank: one more than the entries scoring higher.
constexpr const char* DAILY_OWN_SQL =
    "SELECT d.score, d.score_at, a.name, a.picture_url, (SELECT COUNT(*) FROM daily_entries o WHERE o.played_on = d.played_on"
    " AND o.board_id = d.board_id AND o.score > d.score) FROM daily_entries d JOIN accounts a ON a.id = d.account_id"
    " WHERE d.account_id = $1 AND d.played_on = $2 AND d.board_id = $3";
}  // namespace

DailyOutcome PostgresStorage::AddDailyEntry(int64_t accountId, const DailyEntry& e) {
    Lease c(*this);
    Transaction tx(*c);
    // A concurrent entry of the same account, day and board waits here for the other transaction;
    // once that commits, this one inserts nothing and reads the other's row.
    const auto inserted = c->Run(
        "INSERT INTO daily_entries (account_id, played_on, board_id, theme_id, score, moves, elapsed, match_streak, score_at, received_at)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT (account_id, played_on, board_id) DO NOTHING RETURNING id",
        {S(accountId), e.Date, e.BoardId, e.ThemeId, S(int64_t{e.Score}), S(int64_t{e.Moves}), S(e.Elapsed), S(int64_t{e.MatchStreak}),
         S(e.ScoreAt), S(e.ReceivedAt)});
    auto r = c->Run(DAILY_OWN_SQL, {S(accountId), e.Date, e.BoardId});
    if (PQntuples(r.get()) == 0) throw StorageError("daily entry vanished after insert");
    DailyOutcome outcome;
    // The entry itself sent again (its answer lost on the way) is still the entry.
    outcome.Entered = PQntuples(inserted.get()) == 1 || (Int(r.get(), 0, 0) == e.Score && Int(r.get(), 0, 1) == e.ScoreAt);
    outcome.Rank = static_cast<int>(Int(r.get(), 0, 4)) + 1;
    tx.Commit();
    return outcome;
}

std::vector<LeaderboardRow> PostgresStorage::DailyLeaderboard(const std::string& date, const std::string& boardId, int64_t accountId, int limit) {
    Lease c(*this);
    // One snapshot for the list and the account's own row.
    Transaction tx(*c);
    c->Execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
    auto r = c->Run(
        "SELECT d.account_id, a.name, d.score, a.picture_url FROM daily_entries d JOIN accounts a ON a.id = d.account_id"
        " WHERE d.played_on = $1 AND d.board_id = $2 ORDER BY d.score DESC, d.id LIMIT $3",
        {date, boardId, S(static_cast<int64_t>(limit))});
    std::vector<LeaderboardRow> rows;
    rows.reserve(static_cast<size_t>(PQntuples(r.get())) + 1);
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        rows.push_back(LeaderboardRow{Int(r.get(), i, 0), Text(r.get(), i, 1), std::stod(PQgetvalue(r.get(), i, 2)), 0, Text(r.get(), i, 3)});
    }
    AssignRanks(rows);
    if (std::none_of(rows.begin(), rows.end(), [&](const LeaderboardRow& row) { return row.AccountId == accountId; })) {
        auto own = c->Run(DAILY_OWN_SQL, {S(accountId), date, boardId});
        if (PQntuples(own.get()) > 0) {
            rows.push_back(LeaderboardRow{accountId, Text(own.get(), 0, 2), std::stod(PQgetvalue(own.get(), 0, 0)),
                                          static_cast<int>(Int(own.get(), 0, 4)) + 1, Text(own.get(), 0, 3)});
        }
    }
    tx.Commit();
    return rows;
}

// ---------------------------------------------------------------- [SECTION] identities
Account PostgresStorage::BindIdentity(int64_t accountId, const IdentityLink& link) {
    Lease c(*this);
    Transaction tx(*c);
    // A concurrent insert of the same identity waits here for the other transaction; once that
    // commits, this one inserts nothing and the select below sees the other's row.
    c->Run("INSERT INTO identities (provider, subject, account_id, name, picture_url, linked_at) VALUES ($1, $2, $3, $4, $5, $6)"
           " ON CONFLICT (provider, subject) DO NOTHING",
           {link.Provider, link.Subject, S(accountId), link.Name, link.PictureUrl, S(link.LinkedAt)});
    auto r = c->Run("SELECT a.id, a.local_id, a.name FROM identities i JOIN accounts a ON a.id = i.account_id WHERE i.provider = $1 AND i.subject = $2",
                    {link.Provider, link.Subject});
    if (PQntuples(r.get()) == 0) throw StorageError("identity vanished after insert");
    Account owner{Int(r.get(), 0, 0), Text(r.get(), 0, 1), Text(r.get(), 0, 2)};
    if (owner.Id == accountId) {
        // An empty name or picture (Apple gives the name only once) keeps what the account shows.
        c->Run("UPDATE identities SET name = CASE WHEN $1::text = '' THEN name ELSE $1::text END, picture_url = CASE WHEN $2::text = '' THEN picture_url ELSE $2::text END"
               " WHERE provider = $3 AND subject = $4",
               {link.Name, link.PictureUrl, link.Provider, link.Subject});
        c->Run("UPDATE accounts SET name = CASE WHEN $1::text = '' THEN name ELSE $1::text END, picture_url = CASE WHEN $2::text = '' THEN picture_url ELSE $2::text END"
               " WHERE id = $3",
               {link.Name, link.PictureUrl, S(accountId)});
        // owner was read before the update, so the new name is filled in here.
        if (!link.Name.empty()) owner.Name = link.Name;
    }
    tx.Commit();
    return owner;
}

// ---------------------------------------------------------------- [SECTION] events
void PostgresStorage::AddEvents(const std::vector<EventRecord>& events) {
    if (events.empty()) return;
    Lease c(*this);
    Transaction tx(*c);
    // The statement is prepared once per connection and reused for the rest. If one event fails,
    // none of the batch is stored.
    for (const auto& e : events) {
        c->Run("INSERT INTO events (time, name, user_id, data, received_at) VALUES ($1, $2, $3, $4, $5)", {S(e.Time), e.Name, e.User, e.Data, S(e.ReceivedAt)});
    }
    tx.Commit();
}

// ---------------------------------------------------------------- [SECTION] retention
void PostgresStorage::Prune(int64_t eventsBefore, int64_t scoresBefore) {
    Lease c(*this);
    if (eventsBefore > 0) c->Run("DELETE FROM events WHERE received_at < $1", {S(eventsBefore)});
    if (scoresBefore > 0) {
        c->Run("DELETE FROM scores WHERE received_at < $1 AND NOT EXISTS (SELECT 1 FROM bests b WHERE b.account_id = scores.account_id"
               " AND b.board_id = scores.board_id AND b.mode = scores.mode AND b.theme_id = scores.theme_id"
               " AND (b.best_score = scores.score OR b.best_time = scores.elapsed OR b.best_moves = scores.moves))",
               {S(scoresBefore)});
    }
}

void PostgresStorage::PruneDaily(const std::string& before) {
    Lease c(*this);
    c->Run("DELETE FROM daily_entries WHERE played_on < $1", {before});
}

}  // namespace tilvo::server
