// The embedded engine: one SQLite file in WAL mode. Writes go through one connection in turn
// (SQLite has one writer at a time anyway, and waiting on a mutex beats busy retries);
// reads use a pool of their own connections and never wait for writers.
#pragma once

#include "server/Storage.h"

#include <memory>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace tilvo::server {

class SqliteConnection;

class SqliteStorage : public Storage {
public:
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;

    std::string EngineName() const override { return "sqlite"; }
    bool Ping() override;

    std::optional<Account> FindAccount(const std::string& localId) override;
    Account CreateAccount(const std::string& localId, const std::string& name, const std::string& environment, int64_t now,
                          bool& created) override;
    void UpdateEnvironment(int64_t accountId, const std::string& environment, int64_t now) override;
    void AddCredential(int64_t accountId, const std::string& selector, const std::string& passwordHash, int64_t now) override;
    std::optional<std::string> CredentialHash(int64_t accountId, const std::string& selector) override;
    void AddToken(int64_t accountId, const std::string& tokenHash, int64_t expiresAt, int64_t now) override;
    std::optional<int64_t> TokenAccount(const std::string& localId, const std::string& tokenHash, int64_t now) override;
    void StoreSave(int64_t accountId, const std::string& saveData, int64_t now, int keep) override;
    void AddScore(int64_t accountId, const ScoreEntry& entry) override;
    std::vector<BestScore> BestScores(int64_t accountId) override;
    std::vector<LeaderboardRow> Leaderboard(const ScoreKey& key, LeaderboardKind kind, int limit) override;
    void AddEvents(const std::vector<EventRecord>& events) override;

private:
    class ReaderLease;
    std::unique_ptr<SqliteConnection> OpenConnection() const;
    void Migrate();
    void CheckpointLoop();

    struct PendingScore {
        int64_t AccountId;
        const ScoreEntry* Entry;
        bool Done = false;
        std::exception_ptr Error;
    };

    std::string _path;
    std::mutex _scoreQueueMutex;
    std::vector<PendingScore*> _scoreQueue;
    std::mutex _writeMutex;
    std::unique_ptr<SqliteConnection> _writer;
    std::mutex _poolMutex;
    std::vector<std::unique_ptr<SqliteConnection>> _readers;
    std::mutex _checkpointMutex;
    std::condition_variable _checkpointWake;
    bool _stopping = false;
    std::thread _checkpointer;
};

}  // namespace tilvo::server
