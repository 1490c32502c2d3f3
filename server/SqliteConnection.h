// One SQLite connection with its prepared statements, cached by SQL text. Not shared between
// threads at the same time; SqliteStorage hands each to one caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tilvo::server {

// A prepared statement in use: bound values are cleared and the statement reset when it ends.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : _db(db), _stmt(stmt) {}
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& Bind(int index, const std::string& value);
    bool Step();  // true while a row is there
    void Run();   // steps to the end
    int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt;
};

class SqliteConnection {
public:
    // A lock another connection holds is waited for up to `busyTimeout`, then StorageUnavailable.
    explicit SqliteConnection(const std::string& path, std::chrono::milliseconds busyTimeout = std::chrono::seconds(5));
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqliteStatement Prepare(const std::string& sql);
    void Execute(const std::string& sql);  // schema and transaction control only: no values ever go in here
    int64_t Changes() const;

    enum class CheckpointMode { Passive, Restart };
    struct CheckpointResult {
        bool Complete = false;  // every page of the log is in the database file (and, for Restart, no reader is in the log)
        int LogFrames = 0;     // -1 when another checkpoint was running
        int CopiedFrames = 0;  // -1 likewise
    };
    // Copies the log into the database file; Restart also waits for readers to leave the log so
    // that the next commit writes it from its beginning.
    CheckpointResult Checkpoint(CheckpointMode mode);
    void OnCommit(std::function<void(int logFrames)> callback);  // after each commit, with the log's length in pages
    void UseShortBusyWaits();  // retries every 50 us for up to 20 ms, instead of sleeps of 1 ms and more

private:
    sqlite3* _db = nullptr;
    std::function<void(int)> _onCommit;
    std::map<std::string, sqlite3_stmt*, std::less<>> _statements;
};

}  // namespace tilvo::server
