// One storage interface for both engines. Implementations are safe to call from every worker
// thread, keep no state another server instance would need, and throw StorageError on failure.
#pragma once

#include "server/StorageRecords.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tilvo::server {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached just now (down, restarting, every connection busy): the call
// failed without waiting for it, and the same call may succeed a moment later.
class StorageUnavailable : public StorageError {
public:
    using StorageError::StorageError;
};

class Storage {
public:
    virtual ~Storage() = default;


    virtual std::string EngineName() const = 0;
    virtual bool Ping() = 0;

    virtual std::optional<Account> FindAccount(const std::string& localId) = 0;
    // Creates the account unless another request did first; `created` tells which.
    virtual Account CreateAccount(const std::string& localId, const std::string& name, const std::string& environment, int64_t now,
                                  bool& created) = 0;
    virtual void UpdateEnvironment(int64_t accountId, const std::string& environment, int64_t now) = 0;

    virtual void AddCredential(int64_t accountId, const std::string& selector, const std::string& passwordHash, int64_t now) = 0;
    virtual std::optional<std::string> CredentialHash(int64_t accountId, const std::string& selector) = 0;

    // Adds a token and drops the account's expired ones.
    virtual void AddToken(int64_t accountId, const std::string& tokenHash, int64_t expiresAt, int64_t now) = 0;
    // The account and expiry of a token of that local id still valid at `now`. Tokens are only
    // ever removed once expired (TokenCache relies on that).
    virtual std::optional<TokenOwner> TokenAccount(const std::string& localId, const std::string& tokenHash, int64_t now) = 0;

    // Keeps the newest `keep` saves of the account.
    virtual void StoreSave(int64_t accountId, const std::string& saveData, int64_t now, int keep) = 0;

    // Records the result and folds it into the account's bests, in one transaction. False when
    // the same result was recorded before (nothing changed).
    virtual bool AddScore(int64_t accountId, const ScoreEntry& entry) = 0;
    // Whether that result (account, board, mode, theme, scoreAt and score) is recorded already.
    virtual bool HasScore(int64_t accountId, const ScoreEntry& entry) = 0;
    virtual std::vector<BestScore> BestScores(int64_t accountId) = 0;
    // All three lists from one snapshot of the bests, ranked.
    virtual LeaderboardLists Leaderboards(const ScoreKey& key, int limit) = 0;

    // Records the result as the account's entry of its day and board unless the account has one
    // already; the outcome tells whether this result is that entry and the entry's rank.
    virtual DailyOutcome AddDailyEntry(int64_t accountId, const DailyEntry& entry) = 0;
    // The entries of one day and board, best score first (equal scores: the earlier entry first),
    // `limit` of them, ranked; then the account's own entry when it is not among them.
    virtual std::vector<LeaderboardRow> DailyLeaderboard(const std::string& date, const std::string& boardId, int64_t accountId, int limit) = 0;

    virtual void AddEvents(const std::vector<EventRecord>& events) = 0;

    // Binds the identity to the account unless it is bound already (the database's unique key
    // decides between concurrent binds) and returns the account it is bound to. When that is
    // this account, the account takes the identity's name and picture.
    virtual Account BindIdentity(int64_t accountId, const IdentityLink& link) = 0;
    // Drops events received before `eventsBefore` and results received before `scoresBefore`
    // that hold none of their account's bests (score, time or moves); 0 keeps that kind.
    virtual void Prune(int64_t eventsBefore, int64_t scoresBefore) = 0;
    // Drops the daily entries of days before `before` ("YYYY-MM-DD").
    virtual void PruneDaily(const std::string& before) = 0;

protected:
    // Rows arrive best first, ordered over every player, so a row's rank is the position of the
    // first row with its value: equal values share a rank and the next rank skips ("1, 1, 3").
    static void AssignRanks(LeaderboardLists& lists);
    static void AssignRanks(std::vector<LeaderboardRow>& rows);
};

}  // namespace tilvo::server
