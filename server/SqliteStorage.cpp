// [SECTION] connections and transactions  [SECTION] the database: opening, checkpoints, schema
// [SECTION] accounts, credentials and tokens  [SECTION] saves  [SECTION] scores  [SECTION] leaderboards
// [SECTION] daily entries  [SECTION] identities  [SECTION] events
#include "server/SqliteStorage.h"

#include "server/Migrations.h"
#include "server/SqliteConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace tilvo::server {

// ---------------------------------------------------------------- [SECTION] connections and transactions
// Borrows a reader connection from the pool for one call and gives it back afterwards.
class SqliteStorage::ReaderLease {
public:
    explicit ReaderLease(SqliteStorage& owner) : _owner(owner) {
        {
            std::lock_guard lock(owner._poolMutex);
            if (!owner._readers.empty()) {
                _connection = std::move(owner._readers.back());
                owner._readers.pop_back();
            }
        }
        if (!_connection) _connection = owner.OpenConnection();
    }
    ~ReaderLease() {
        std::lock_guard lock(_owner._poolMutex);
        _owner._readers.push_back(std::move(_connection));
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;
    SqliteConnection* operator->() { return _connection.get(); }
    SqliteConnection& operator*() { return *_connection; }

private:
    SqliteStorage& _owner;
    std::unique_ptr<SqliteConnection> _connection;
};

namespace {
// A write transaction that takes the database's write lock at once (BEGIN IMMEDIATE). Nothing is
// kept unless Commit() is reached: leaving the scope without it (an exception) rolls it all back.
class Transaction {
public:
    // Kept prepared like any statement: parsing these again took a tenth of each score batch.
    explicit Transaction(SqliteConnection& c) : _c(c) { _c.Prepare("BEGIN IMMEDIATE").Run(); }
    ~Transaction() {
        if (!_done) {
            try {
                _c.Prepare("ROLLBACK").Run();
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        _c.Prepare("COMMIT").Run();
        _done = true;
    }

private:
    SqliteConnection& _c;
    bool _done = false;
};

// A read transaction: the statements inside see one snapshot, and the connection takes its
// snapshot of the log once instead of once per statement. Ends at the end of the scope.
class ReadTransaction {
public:
    explicit ReadTransaction(SqliteConnection& c) : _c(c) { _c.Prepare("BEGIN").Run(); }
    ~ReadTransaction() {
        try {
            _c.Prepare("COMMIT").Run();
        } catch (...) {
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    SqliteConnection& _c;
};
}  // namespace

// ---------------------------------------------------------------- [SECTION] the database: opening, checkpoints, schema
namespace {
constexpr int CHECKPOINT_FRAMES = 2048;             // pages of log between copies (8 MiB at 4 KiB pages)
constexpr auto CHECKPOINT_INTERVAL = std::chrono::milliseconds(500);
constexpr int RESTART_FRAMES = 16384;               // pages of log before it is written from its beginning again
constexpr int CHECKPOINT_ROUNDS = 8;                // copies at most before the one with writes held
constexpr int CHECKPOINT_TAIL_FRAMES = 64;          // what that one may be left to copy
}  // namespace

namespace {
// The database holds every account's credentials and saves: its folder (when made here), the file,
// and the log and index files SQLite makes beside it with the file's own mode, are the owner's only.
void KeepPrivate(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto parent = file.parent_path();
    if (!parent.empty() && !fs::exists(parent, ec)) {
        fs::create_directories(parent, ec);
        fs::permissions(parent, fs::perms::owner_all, ec);
    }
    if (!fs::exists(file, ec)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    const auto others = fs::perms::group_all | fs::perms::others_all;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path f = file.string() + suffix;
        if (fs::exists(f, ec)) fs::permissions(f, others, fs::perm_options::remove, ec);
    }
}
}  // namespace

SqliteStorage::SqliteStorage(const std::string& path, std::chrono::milliseconds busyTimeout) : _path(path), _busyTimeout(busyTimeout) {
    KeepPrivate(path);
    _writer = OpenConnection();
    Migrate();
    // Checkpoints copy the log into the database file and sync it; they run on their own
    // thread so that no request waits for that sync. Commits ask for one as the log grows.
    _writer->Execute("PRAGMA wal_autocheckpoint=0");
    _writer->OnCommit([this](int logFrames) {
        _logFrames.store(logFrames, std::memory_order_relaxed);
        if (logFrames - _copiedFrames.load(std::memory_order_relaxed) < CHECKPOINT_FRAMES || _checkpointWanted.load(std::memory_order_relaxed)) return;
        {
            std::lock_guard lock(_checkpointMutex);
            _checkpointWanted = true;
        }
        _checkpointWake.notify_one();
    });
    _checkpointer = std::thread([this] { CheckpointLoop(); });
    _scoreWriter = std::thread([this] { ScoreWriterLoop(); });
}

void SqliteStorage::CheckpointLoop() {
    auto connection = OpenConnection();
    connection->UseShortBusyWaits();
    std::unique_lock lock(_checkpointMutex);
    while (!_stopping) {
        _checkpointWake.wait_for(lock, CHECKPOINT_INTERVAL, [this] { return _stopping || _checkpointWanted.load(); });
        _checkpointWanted = false;
        lock.unlock();
        try {
            Checkpoint(*connection);
        } catch (const StorageError&) {
            // Failed: the next round tries again; the log stays valid meanwhile.
        }
        lock.lock();
    }
}

// Readers search only the part of the log not yet copied, so copying often keeps their reads
// short; that needs no lock. The log file itself is written from its beginning again only when
// a commit starts with all of it copied and no reader in it, which a steady load never offers:
// once the log is long, writes are held for the copy of the last few pages so that it can.
void SqliteStorage::Checkpoint(SqliteConnection& connection) {
    using Mode = SqliteConnection::CheckpointMode;
    auto copied = connection.Checkpoint(Mode::Passive);
    if (copied.CopiedFrames < 0) return;
    _copiedFrames = copied.CopiedFrames;
    if (copied.LogFrames < RESTART_FRAMES) return;
    // Each copy syncs the log; the one with writes held should find little left to sync.
    for (int round = 1; round < CHECKPOINT_ROUNDS && _logFrames.load() - copied.CopiedFrames > CHECKPOINT_TAIL_FRAMES; ++round) {
        copied = connection.Checkpoint(Mode::Passive);
    }
    std::lock_guard writeLock(_writeMutex);
    if (connection.Checkpoint(Mode::Restart).Complete) _copiedFrames = 0;
}

SqliteStorage::~SqliteStorage() {
    {
        std::lock_guard lock(_scoreQueueMutex);
        _scoreWriterStopping = true;
    }
    _scoreQueued.notify_one();
    if (_scoreWriter.joinable()) _scoreWriter.join();
    {
        std::lock_guard lock(_checkpointMutex);
        _stopping = true;
    }
    _checkpointWake.notify_one();
    if (_checkpointer.joinable()) _checkpointer.join();
    std::lock_guard writeLock(_writeMutex);
    std::lock_guard poolLock(_poolMutex);
    _readers.clear();
    // The last connection to close checkpoints the log into the database file.
    _writer.reset();
}

std::unique_ptr<SqliteConnection> SqliteStorage::OpenConnection() const { return std::make_unique<SqliteConnection>(_path, _busyTimeout); }

void SqliteStorage::Migrate() {
    std::lock_guard lock(_writeMutex);
    _writer->Execute("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    Transaction tx(*_writer);
    int64_t version = 0;
    {
        auto q = _writer->Prepare("SELECT version FROM schema_version");
        if (q.Step()) version = q.Int(0);
        else _writer->Prepare("INSERT INTO schema_version (version) VALUES (0)").Run();
    }
    const auto steps = Migrations::Steps(Migrations::Dialect::Sqlite);
    for (size_t i = static_cast<size_t>(version); i < steps.size(); ++i) {
        for (const auto& sql : steps[i]) _writer->Execute(sql);
    }
    _writer->Prepare("UPDATE schema_version SET version = ?1").Bind(1, static_cast<int64_t>(steps.size())).Run();
    tx.Commit();
}

bool SqliteStorage::Ping() {
    try {
        ReaderLease c(*this);
        auto q = c->Prepare("SELECT 1");
        return q.Step() && q.Int(0) == 1;
    } catch (const StorageError&) {
        return false;
    }
}

// ---------------------------------------------------------------- [SECTION] accounts, credentials and tokens
std::optional<Account> SqliteStorage::FindAccount(const std::string& localId) {
    ReaderLease c(*this);
    auto q = c->Prepare("SELECT id, local_id, name FROM accounts WHERE local_id = ?1");
    q.Bind(1, localId);
    if (!q.Step()) return std::nullopt;
    return Account{q.Int(0), q.Text(1), q.Text(2)};
}

Account SqliteStorage::CreateAccount(const std::string& localId, const std::string& name, const std::string& environment, int64_t now,
                                     bool& created) {
    std::lock_guard lock(_writeMutex);
    _writer->Prepare(
                "INSERT INTO accounts (local_id, name, environment, created_at, seen_at) VALUES (?1, ?2, ?3, ?4, ?4) "
                "ON CONFLICT (local_id) DO NOTHING")
        .Bind(1, localId)
        .Bind(2, name)
        .Bind(3, environment)
        .Bind(4, now)
        .Run();
    created = _writer->Changes() == 1;
    auto q = _writer->Prepare("SELECT id, local_id, name FROM accounts WHERE local_id = ?1");
    q.Bind(1, localId);
    if (!q.Step()) throw StorageError("account vanished after insert");
    return Account{q.Int(0), q.Text(1), q.Text(2)};
}

void SqliteStorage::UpdateEnvironment(int64_t accountId, const std::string& environment, int64_t now) {
    std::lock_guard lock(_writeMutex);
    _writer->Prepare("UPDATE accounts SET environment = ?1, seen_at = ?2 WHERE id = ?3").Bind(1, environment).Bind(2, now).Bind(3, accountId).Run();
}

void SqliteStorage::AddCredential(int64_t accountId, const std::string& selector, const std::string& passwordHash, int64_t now) {
    std::lock_guard lock(_writeMutex);
    _writer->Prepare("INSERT INTO credentials (account_id, selector, hash, created_at) VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, accountId)
        .Bind(2, selector)
        .Bind(3, passwordHash)
        .Bind(4, now)
        .Run();
}

std::optional<std::string> SqliteStorage::CredentialHash(int64_t accountId, const std::string& selector) {
    ReaderLease c(*this);
    auto q = c->Prepare("SELECT hash FROM credentials WHERE account_id = ?1 AND selector = ?2");
    q.Bind(1, accountId).Bind(2, selector);
    if (!q.Step()) return std::nullopt;
    return q.Text(0);
}

void SqliteStorage::AddToken(int64_t accountId, const std::string& tokenHash, int64_t expiresAt, int64_t now) {
    std::lock_guard lock(_writeMutex);
    Transaction tx(*_writer);
    _writer->Prepare("DELETE FROM tokens WHERE account_id = ?1 AND expires_at <= ?2").Bind(1, accountId).Bind(2, now).Run();
    _writer->Prepare("INSERT INTO tokens (hash, account_id, expires_at) VALUES (?1, ?2, ?3)").Bind(1, tokenHash).Bind(2, accountId).Bind(3, expiresAt).Run();
    tx.Commit();
}

std::optional<TokenOwner> SqliteStorage::TokenAccount(const std::string& localId, const std::string& tokenHash, int64_t now) {
    ReaderLease c(*this);
    auto q = c->Prepare(
        "SELECT t.account_id, t.expires_at FROM tokens t JOIN accounts a ON a.id = t.account_id WHERE t.hash = ?1 AND a.local_id = ?2"
        " AND t.expires_at > ?3");
    q.Bind(1, tokenHash).Bind(2, localId).Bind(3, now);
    if (!q.Step()) return std::nullopt;
    return TokenOwner{q.Int(0), q.Int(1)};
}

// ---------------------------------------------------------------- [SECTION] saves
void SqliteStorage::StoreSave(int64_t accountId, const std::string& saveData, int64_t now, int keep) {
    std::lock_guard lock(_writeMutex);
    Transaction tx(*_writer);
    _writer->Prepare("INSERT INTO saves (account_id, data, saved_at) VALUES (?1, ?2, ?3)").Bind(1, accountId).Bind(2, saveData).Bind(3, now).Run();
    _writer->Prepare("DELETE FROM saves WHERE account_id = ?1 AND id NOT IN (SELECT id FROM saves WHERE account_id = ?1 ORDER BY id DESC LIMIT ?2)")
        .Bind(1, accountId)
        .Bind(2, static_cast<int64_t>(keep))
        .Run();
    tx.Commit();
}

// ---------------------------------------------------------------- [SECTION] scores
// Group commit: callers queue their results and one writer thread commits everything queued
// since its last batch in one transaction. Under load it goes from batch to batch without
// waiting to be woken, and each caller returns only after the commit of its own batch.
bool SqliteStorage::AddScore(int64_t accountId, const ScoreEntry& entry) {
    PendingScore mine{accountId, &entry, nullptr};
    uint32_t batch = 0;
    bool wakeWriter = false;
    {
        std::lock_guard lock(_scoreQueueMutex);
        if (_scoreWriterStopping) throw StorageError("storage is closing");
        _scoreQueue.push_back(&mine);
        batch = static_cast<uint32_t>(_scoreBatchesTaken + 1);
        wakeWriter = _scoreWriterIdle;
    }
    if (wakeWriter) _scoreQueued.notify_one();
    // Waiting on the counter itself rather than on a condition: woken callers need no lock, so
    // they do not queue behind each other (and the writer) for one, which cost more than the commit.
    auto& done = _scoreBatchesDone[batch % 2];
    for (uint32_t seen = done.load(std::memory_order_acquire); static_cast<int32_t>(seen - batch) < 0;
         seen = done.load(std::memory_order_acquire)) {
        done.wait(seen, std::memory_order_acquire);
    }
    if (mine.Error) std::rethrow_exception(mine.Error);
    return mine.Recorded;
}

void SqliteStorage::ScoreWriterLoop() {
    std::vector<PendingScore*> batch;
    std::unique_lock lock(_scoreQueueMutex);
    for (;;) {
        if (_scoreQueue.empty()) {
            if (_scoreWriterStopping) return;
            _scoreWriterIdle = true;
            _scoreQueued.wait(lock, [this] { return _scoreWriterStopping || !_scoreQueue.empty(); });
            _scoreWriterIdle = false;
            continue;
        }
        batch.clear();
        batch.swap(_scoreQueue);
        const uint64_t number = ++_scoreBatchesTaken;
        lock.unlock();
        const std::exception_ptr error = WriteScores(batch);
        for (PendingScore* p : batch) p->Error = error;
        // From here on the callers may return: nothing in the batch is touched again.
        auto& done = _scoreBatchesDone[number % 2];
        done.store(static_cast<uint32_t>(number), std::memory_order_release);
        done.notify_all();
        lock.lock();
    }
}

std::exception_ptr SqliteStorage::WriteScores(const std::vector<PendingScore*>& batch) {
    try {
        std::lock_guard writeLock(_writeMutex);
        Transaction tx(*_writer);
        for (PendingScore* p : batch) p->Recorded = false;
        for (PendingScore* p : batch) {
            const ScoreEntry& e = *p->Entry;
            _writer
                ->Prepare(
                    "INSERT INTO scores (account_id, board_id, mode, theme_id, score, moves, elapsed, match_streak, mismatch_streak, score_at, received_at)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT DO NOTHING")
                .Bind(1, p->AccountId)
                .Bind(2, e.Key.BoardId)
                .Bind(3, e.Key.Mode)
                .Bind(4, e.Key.ThemeId)
                .Bind(5, static_cast<int64_t>(e.Score))
                .Bind(6, static_cast<int64_t>(e.Moves))
                .Bind(7, e.Elapsed)
                .Bind(8, static_cast<int64_t>(e.MatchStreak))
                .Bind(9, static_cast<int64_t>(e.MismatchStreak))
                .Bind(10, e.ScoreAt)
                .Bind(11, e.ReceivedAt)
                .Run();
            if (_writer->Changes() == 0) continue;  // recorded before: the bests have it already
            p->Recorded = true;
            // Games and streak first; the three ranked columns only when one improves, since
            // writing them rewrites a page of each leaderboard index even when nothing changes.
            _writer
                ->Prepare(
                    "INSERT INTO bests (account_id, board_id, mode, theme_id, best_score, best_time, best_moves, best_streak, games)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 1) ON CONFLICT (account_id, board_id, mode, theme_id) DO UPDATE SET"
                    " best_streak = MAX(best_streak, excluded.best_streak), games = games + 1")
                .Bind(1, p->AccountId)
                .Bind(2, e.Key.BoardId)
                .Bind(3, e.Key.Mode)
                .Bind(4, e.Key.ThemeId)
                .Bind(5, static_cast<int64_t>(e.Score))
                .Bind(6, e.Elapsed)
                .Bind(7, static_cast<int64_t>(e.Moves))
                .Bind(8, static_cast<int64_t>(e.MatchStreak))
                .Run();
            _writer
                ->Prepare(
                    "UPDATE bests SET best_score = MAX(best_score, ?5), best_time = MIN(best_time, ?6), best_moves = MIN(best_moves, ?7)"
                    " WHERE account_id = ?1 AND board_id = ?2 AND mode = ?3 AND theme_id = ?4"
                    " AND (best_score < ?5 OR best_time > ?6 OR best_moves > ?7)")
                .Bind(1, p->AccountId)
                .Bind(2, e.Key.BoardId)
                .Bind(3, e.Key.Mode)
                .Bind(4, e.Key.ThemeId)
                .Bind(5, static_cast<int64_t>(e.Score))
                .Bind(6, e.Elapsed)
                .Bind(7, static_cast<int64_t>(e.Moves))
                .Run();
        }
        tx.Commit();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

bool SqliteStorage::HasScore(int64_t accountId, const ScoreEntry& e) {
    ReaderLease c(*this);
    auto q = c->Prepare("SELECT 1 FROM scores WHERE account_id = ?1 AND score_at = ?2 AND board_id = ?3 AND mode = ?4 AND theme_id = ?5 AND score = ?6");
    q.Bind(1, accountId).Bind(2, e.ScoreAt).Bind(3, e.Key.BoardId).Bind(4, e.Key.Mode).Bind(5, e.Key.ThemeId).Bind(6, int64_t{e.Score});
    return q.Step();
}

std::vector<BestScore> SqliteStorage::BestScores(int64_t accountId) {
    ReaderLease c(*this);
    auto q = c->Prepare(
        "SELECT board_id, mode, theme_id, best_score, best_moves, best_time, best_streak, games FROM bests WHERE account_id = ?1"
        " ORDER BY board_id, mode, theme_id");
    q.Bind(1, accountId);
    std::vector<BestScore> out;
    while (q.Step()) {
        out.push_back(BestScore{{q.Text(0), q.Text(1), q.Text(2)},
                                static_cast<int>(q.Int(3)),
                                static_cast<int>(q.Int(4)),
                                q.Real(5),
                                static_cast<int>(q.Int(6)),
                                static_cast<int>(q.Int(7))});
    }
    return out;
}

// ---------------------------------------------------------------- [SECTION] leaderboards
namespace {
// One list of a board, mode and theme: the first rows of that list's index of the bests
// (covering: no table row is read), each joined with the player's name. By LeaderboardKind.
constexpr const char* LEADERBOARD_SQL[] = {
    "SELECT b.account_id, a.name, b.best_score, a.picture_url FROM bests b JOIN accounts a ON a.id = b.account_id"
    " WHERE b.board_id = ?1 AND b.mode = ?2 AND b.theme_id = ?3 ORDER BY b.best_score DESC, b.account_id LIMIT ?4",
    "SELECT b.account_id, a.name, b.best_time, a.picture_url FROM bests b JOIN accounts a ON a.id = b.account_id"
    " WHERE b.board_id = ?1 AND b.mode = ?2 AND b.theme_id = ?3 ORDER BY b.best_time, b.account_id LIMIT ?4",
    "SELECT b.account_id, a.name, b.best_moves, a.picture_url FROM bests b JOIN accounts a ON a.id = b.account_id"
    " WHERE b.board_id = ?1 AND b.mode = ?2 AND b.theme_id = ?3 ORDER BY b.best_moves, b.account_id LIMIT ?4",
};
}  // namespace

LeaderboardLists SqliteStorage::Leaderboards(const ScoreKey& key, int limit) {
    ReaderLease c(*this);
    LeaderboardLists lists;
    ReadTransaction tx(*c);
    for (size_t kind = 0; kind < lists.ByKind.size(); ++kind) {
        auto& rows = lists.ByKind[kind];
        rows.reserve(static_cast<size_t>(std::max(0, limit)));
        auto q = c->Prepare(LEADERBOARD_SQL[kind]);
        q.Bind(1, key.BoardId).Bind(2, key.Mode).Bind(3, key.ThemeId).Bind(4, static_cast<int64_t>(limit));
        while (q.Step()) rows.push_back(LeaderboardRow{q.Int(0), q.Text(1), q.Real(2), 0, q.Text(3)});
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
    " WHERE d.account_id = ?1 AND d.played_on = ?2 AND d.board_id = ?3";
}  // namespace

DailyOutcome SqliteStorage::AddDailyEntry(int64_t accountId, const DailyEntry& e) {
    std::lock_guard lock(_writeMutex);
    Transaction tx(*_writer);
    _writer
        ->Prepare(
            "INSERT INTO daily_entries (account_id, played_on, board_id, theme_id, score, moves, elapsed, match_streak, score_at, received_at)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT (account_id, played_on, board_id) DO NOTHING")
        .Bind(1, accountId)
        .Bind(2, e.Date)
        .Bind(3, e.BoardId)
        .Bind(4, e.ThemeId)
        .Bind(5, static_cast<int64_t>(e.Score))
        .Bind(6, static_cast<int64_t>(e.Moves))
        .Bind(7, e.Elapsed)
        .Bind(8, static_cast<int64_t>(e.MatchStreak))
        .Bind(9, e.ScoreAt)
        .Bind(10, e.ReceivedAt)
        .Run();
    const bool inserted = _writer->Changes() == 1;
    DailyOutcome outcome;
    {
        auto q = _writer->Prepare(DAILY_OWN_SQL);
        q.Bind(1, accountId).Bind(2, e.Date).Bind(3, e.BoardId);
        if (!q.Step()) throw StorageError("daily entry vanished after insert");
        // The entry itself sent again (its answer lost on the way) is still the entry.
        outcome.Entered = inserted || (q.Int(0) == e.Score && q.Int(1) == e.ScoreAt);
        outcome.Rank = static_cast<int>(q.Int(4)) + 1;
    }
    tx.Commit();
    return outcome;
}

std::vector<LeaderboardRow> SqliteStorage::DailyLeaderboard(const std::string& date, const std::string& boardId, int64_t accountId, int limit) {
    ReaderLease c(*this);
    ReadTransaction tx(*c);
    std::vector<LeaderboardRow> rows;
    rows.reserve(static_cast<size_t>(std::max(0, limit)) + 1);
    {
        auto q = c->Prepare(
            "SELECT d.account_id, a.name, d.score, a.picture_url FROM daily_entries d JOIN accounts a ON a.id = d.account_id"
            " WHERE d.played_on = ?1 AND d.board_id = ?2 ORDER BY d.score DESC, d.id LIMIT ?3");
        q.Bind(1, date).Bind(2, boardId).Bind(3, static_cast<int64_t>(limit));
        while (q.Step()) rows.push_back(LeaderboardRow{q.Int(0), q.Text(1), q.Real(2), 0, q.Text(3)});
    }
    AssignRanks(rows);
    if (std::none_of(rows.begin(), rows.end(), [&](const LeaderboardRow& r) { return r.AccountId == accountId; })) {
        auto q = c->Prepare(DAILY_OWN_SQL);
        q.Bind(1, accountId).Bind(2, date).Bind(3, boardId);
        if (q.Step()) rows.push_back(LeaderboardRow{accountId, q.Text(2), q.Real(0), static_cast<int>(q.Int(4)) + 1, q.Text(3)});
    }
    return rows;
}

// ---------------------------------------------------------------- [SECTION] identities
Account SqliteStorage::BindIdentity(int64_t accountId, const IdentityLink& link) {
    std::lock_guard lock(_writeMutex);
    Transaction tx(*_writer);
    _writer->Prepare("INSERT INTO identities (provider, subject, account_id, name, picture_url, linked_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                     " ON CONFLICT (provider, subject) DO NOTHING")
        .Bind(1, link.Provider)
        .Bind(2, link.Subject)
        .Bind(3, accountId)
        .Bind(4, link.Name)
        .Bind(5, link.PictureUrl)
        .Bind(6, link.LinkedAt)
        .Run();
    Account owner;
    {
        auto q = _writer->Prepare("SELECT a.id, a.local_id, a.name FROM identities i JOIN accounts a ON a.id = i.account_id"
                                  " WHERE i.provider = ?1 AND i.subject = ?2");
        q.Bind(1, link.Provider).Bind(2, link.Subject);
        if (!q.Step()) throw StorageError("identity vanished after insert");
        owner = Account{q.Int(0), q.Text(1), q.Text(2)};
    }
    if (owner.Id == accountId) {
        // An empty name or picture (Apple gives the name only once) keeps what the account shows.
        _writer
            ->Prepare("UPDATE identities SET name = CASE WHEN ?1 = '' THEN name ELSE ?1 END,"
                      " picture_url = CASE WHEN ?2 = '' THEN picture_url ELSE ?2 END WHERE provider = ?3 AND subject = ?4")
            .Bind(1, link.Name)
            .Bind(2, link.PictureUrl)
            .Bind(3, link.Provider)
            .Bind(4, link.Subject)
            .Run();
        _writer
            ->Prepare("UPDATE accounts SET name = CASE WHEN ?1 = '' THEN name ELSE ?1 END,"
                      " picture_url = CASE WHEN ?2 = '' THEN picture_url ELSE ?2 END WHERE id = ?3")
            .Bind(1, link.Name)
            .Bind(2, link.PictureUrl)
            .Bind(3, accountId)
            .Run();
        if (!link.Name.empty()) owner.Name = link.Name;
    }
    tx.Commit();
    return owner;
}

// ---------------------------------------------------------------- [SECTION] events
void SqliteStorage::AddEvents(const std::vector<EventRecord>& events) {
    if (events.empty()) return;
    std::lock_guard lock(_writeMutex);
    Transaction tx(*_writer);
    for (const auto& e : events) {
        _writer->Prepare("INSERT INTO events (time, name, user_id, data, received_at) VALUES (?1, ?2, ?3, ?4, ?5)")
            .Bind(1, e.Time)
            .Bind(2, e.Name)
            .Bind(3, e.User)
            .Bind(4, e.Data)
            .Bind(5, e.ReceivedAt)
            .Run();
    }
    tx.Commit();
}

// ---------------------------------------------------------------- [SECTION] retention
namespace {
// Deleted in slices, so that results waiting for the writer wait for one slice at most.
constexpr int64_t PRUNE_SLICE = 5000;
}  // namespace

void SqliteStorage::Prune(int64_t eventsBefore, int64_t scoresBefore) {
    auto slices = [&](const char* sql, int64_t before) {
        if (before <= 0) return;
        for (;;) {
            std::lock_guard lock(_writeMutex);
            _writer->Prepare(sql).Bind(1, before).Bind(2, PRUNE_SLICE).Run();
            if (_writer->Changes() < PRUNE_SLICE) return;
        }
    };
    slices("DELETE FROM events WHERE id IN (SELECT id FROM events WHERE received_at < ?1 LIMIT ?2)", eventsBefore);
    slices("DELETE FROM scores WHERE id IN (SELECT s.id FROM scores s WHERE s.received_at < ?1 AND NOT EXISTS (SELECT 1 FROM bests b"
           " WHERE b.account_id = s.account_id AND b.board_id = s.board_id AND b.mode = s.mode AND b.theme_id = s.theme_id"
           " AND (b.best_score = s.score OR b.best_time = s.elapsed OR b.best_moves = s.moves)) LIMIT ?2)",
           scoresBefore);
}

void SqliteStorage::PruneDaily(const std::string& before) {
    for (;;) {
        std::lock_guard lock(_writeMutex);
        _writer->Prepare("DELETE FROM daily_entries WHERE id IN (SELECT id FROM daily_entries WHERE played_on < ?1 LIMIT ?2)")
            .Bind(1, before)
            .Bind(2, PRUNE_SLICE)
            .Run();
        if (_writer->Changes() < PRUNE_SLICE) return;
    }
}

}  // namespace tilvo::server
