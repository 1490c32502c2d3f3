// The embedded engine: one SQLite file in WAL mode. Writes go through one connection in turn
// (SQLite has one writer at a time anyway, and waiting on a mutex beats busy retries);
// reads use a pool of their own connections and never wait for writers.
#pragma once

#include "server/Storage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace tilvo::server {

class SqliteConnection;

class SqliteStorage : public Storage {
public:
    explicit SqliteStorage(const std::string& path, std::chrono::milliseconds busyTimeout = std::chrono::seconds(5));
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
    std::optional<TokenOwner> TokenAccount(const std::string& localId, const std::string& tokenHash, int64_t now) override;
    void StoreSave(int64_t accountId, const std::string& saveData, int64_t now, int keep) override;
    bool AddScore(int64_t accountId, const ScoreEntry& entry) override;
    bool HasScore(int64_t accountId, const ScoreEntry& entry) override;
    std::vector<BestScore> BestScores(int64_t accountId) override;
    LeaderboardLists Leaderboards(const ScoreKey& key, int limit) override;
    DailyOutcome AddDailyEntry(int64_t accountId, const DailyEntry& entry) override;
    std::vector<LeaderboardRow> DailyLeaderboard(const std::string& date, const std::string& boardId, int64_t accountId, int limit) override;
    void AddEvents(const std::vector<EventRecord>& events) override;
    Account BindIdentity(int64_t accountId, const IdentityLink& link) override;
    void Prune(int64_t eventsBefore, int64_t scoresBefore) override;
    void PruneDaily(const std::string& before) override;

private:
    class ReaderLease;
    std::unique_ptr<SqliteConnection> OpenConnection() const;
    void Migrate();
    void CheckpointLoop();
    void Checkpoint(SqliteConnection& connection);
    void ScoreWriterLoop();

    struct PendingScore {
        int64_t AccountId;
        const ScoreEntry* Entry;
        std::exception_ptr Error;
        bool Recorded = false;
    };
    std::exception_ptr WriteScores(const std::vector<PendingScore*>& batch);  // one transaction; the error, if any

    std::string _path;
    std::chrono::milliseconds _busyTimeout;
    // Results waiting for the score writer, and the batches it has taken and finished. A result
    // queued while batch n is being written goes into batch n + 1; its caller waits on the
    // counter of that batch's parity (the last such batch done), so the end of a batch wakes
    // only the callers in it.
    std::mutex _scoreQueueMutex;
    std::vector<PendingScore*> _scoreQueue;
    uint64_t _scoreBatchesTaken = 0;
    bool _scoreWriterIdle = false;
    bool _scoreWriterStopping = false;
    std::condition_variable _scoreQueued;
    std::atomic<uint32_t> _scoreBatchesDone[2] = {0, 0};
    std::thread _scoreWriter;
    std::mutex _writeMutex;
    std::unique_ptr<SqliteConnection> _writer;
    std::mutex _poolMutex;
    std::vector<std::unique_ptr<SqliteConnection>> _readers;
    std::mutex _checkpointMutex;
    std::condition_variable _checkpointWake;
    std::atomic<bool> _checkpointWanted = false;
    std::atomic<int> _logFrames = 0;     // the log's length after the last commit
    std::atomic<int> _copiedFrames = 0;  // how much of it the last checkpoint copied
    bool _stopping = false;
    std::thread _checkpointer;
};

}  // namespace tilvo::server
