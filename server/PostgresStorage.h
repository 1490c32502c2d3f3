// The shared engine: PostgreSQL through libpq, a pool of connections. Every instance of the
// server can point at the same database; nothing an instance holds is needed by another.
#pragma once

#include "server/Storage.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tilvo::server {

class PostgresConnection;

class PostgresStorage : public Storage {
public:
    // `timeout`: the longest one call may take, waits for a connection and the database included.
    PostgresStorage(const std::string& url, int poolSize, std::chrono::milliseconds timeout);
    ~PostgresStorage() override;

    std::string EngineName() const override { return "postgresql"; }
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
    class Lease;
    void Migrate();
    void WatchDeadlines();

    std::string _url;
    size_t _poolSize;
    std::chrono::milliseconds _timeout;
    std::mutex _mutex;
    std::condition_variable _released;
    size_t _open = 0;  // idle and leased
    std::vector<std::unique_ptr<PostgresConnection>> _idle;
    // Counts the losses of the database: connections opened before the last one are dropped
    // rather than reused, since the server that held them is gone.
    uint64_t _generation = 0;
    // After a failed connection attempt calls fail at once until then, instead of each trying again.
    std::chrono::steady_clock::time_point _retryAt;
    struct Leased {
        PostgresConnection* Connection;
        std::chrono::steady_clock::time_point Deadline;
    };
    std::vector<Leased> _leased;  // each call's connection and deadline; a few, in no order
    bool _stopping = false;
    std::condition_variable _watchWake;  // only for stopping: the pool's own would wake it at every release
    std::thread _watch;
};

}  // namespace tilvo::server
