/*
 * Wraps one SQLite handle in WAL mode and turns its error codes into exceptions. Prepare lends out
 * a cached statement; the caller binds values, steps through the rows and reads columns, and the
 * wrapper's end makes the statement ready for its next use. Lock conflicts become
 * StorageUnavailable and other failures StorageError, except that Checkpoint reports a busy log in
 * its result.
 */
#include "server/SqliteConnection.h"

#include "server/Storage.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace tilvo::server {

namespace {
// Call it straight after the failing call: SQLite keeps only the latest error of a connection, and
// another call on it may replace that.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
    const std::string message = std::string(what) + ": " + sqlite3_errmsg(db);
    // Another holder of the file's lock kept it past the busy timeout: the call's deadline.
    const int code = sqlite3_errcode(db) & 0xFF;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw StorageUnavailable(message);
    throw StorageError(message);
}
}  // namespace

// The statement stays in the connection's cache, so it is reset rather than finalized. Left
// unreset after a row, it would keep its read transaction open.
SqliteStatement::~SqliteStatement() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) Fail(_db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    if (sqlite3_bind_double(_stmt, index, value) != SQLITE_OK) Fail(_db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& value) {
    // The PostgreSQL engine cannot hold one, so neither engine takes it.
    if (value.find('\0') != std::string::npos) throw StorageError("a value holds a NUL character");
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be gone before Step runs.
    if (sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK) Fail(_db, "bind");
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(_db, "step");
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(_stmt, column); }
double SqliteStatement::Real(int column) const { return sqlite3_column_double(_stmt, column); }
std::string SqliteStatement::Text(int column) const {
    // Text is fetched before its length because the fetch may convert the column, and the length
    // must be that of the converted text. A NULL column reads as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(_stmt, column))) : std::string();
}

SqliteConnection::SqliteConnection(const std::string& path, std::chrono::milliseconds busyTimeout) {
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which must be closed here since the
        // destructor does not run when the constructor throws. The message is copied first because
        // it belongs to the handle.
        const std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        throw StorageError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(_db, static_cast<int>(busyTimeout.count()));
    // WAL with synchronous=NORMAL: a commit is in the log before the call returns, so a killed
    // process loses nothing acknowledged; only a power cut can take the last commits.
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=NORMAL");
    Execute("PRAGMA foreign_keys=ON");
}

SqliteConnection::~SqliteConnection() {
    // Statements go first: sqlite3_close refuses to close a handle that still has any.
    for (auto& [sql, stmt] : _statements) sqlite3_finalize(stmt);
    sqlite3_close(_db);
}

// Two live wrappers of the same SQL text would share one statement, and the end of either would
// reset the other. Let one end before preparing that text again.
SqliteStatement SqliteConnection::Prepare(const std::string& sql) {
    auto it = _statements.find(sql);
    if (it == _statements.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            Fail(_db, "prepare");
        }
        it = _statements.emplace(sql, stmt).first;
    }
    return SqliteStatement(_db, it->second);
}

void SqliteConnection::Execute(const std::string& sql) {
    char* error = nullptr;
    if (const int rc = sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error); rc != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) throw StorageUnavailable(message);
        throw StorageError(message);
    }
}

int64_t SqliteConnection::Changes() const { return sqlite3_changes64(_db); }

SqliteConnection::CheckpointResult SqliteConnection::Checkpoint(CheckpointMode mode) {
    CheckpointResult result;
    const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, mode == CheckpointMode::Restart ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE,
                                             &result.LogFrames, &result.CopiedFrames);
    // Restart also ends here when a reader or writer outlasts the busy handler. The -1 counts tell
    // the caller that nothing is known of the log.
    if (rc == SQLITE_BUSY) return CheckpointResult{false, -1, -1};
    if (rc != SQLITE_OK) Fail(_db, "checkpoint");
    // A log of 3000 frames with 2990 copied is incomplete; a passive copy stops short where a
    // reader still needs older pages.
    result.Complete = result.LogFrames == result.CopiedFrames;
    return result;
}

void SqliteConnection::OnCommit(std::function<void(int logFrames)> callback) {
    _onCommit = std::move(callback);
    sqlite3_wal_hook(
        _db,
        [](void* self, sqlite3*, const char*, int frames) {
            static_cast<SqliteConnection*>(self)->_onCommit(frames);
            return SQLITE_OK;
        },
        this);
}

// Replaces the timeout set in the constructor, as a connection has one busy handler at a time.
void SqliteConnection::UseShortBusyWaits() {
    sqlite3_busy_handler(
        _db,
        [](void*, int tries) {
            constexpr int MAX_TRIES = 400;
            // The count starts at 0 for each lock waited for, so 400 sleeps of 50 us make at least
            // 20 ms; returning 0 then lets the call fail as busy.
            if (tries >= MAX_TRIES) return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            return 1;
        },
        nullptr);
}

}  // namespace tilvo::server
