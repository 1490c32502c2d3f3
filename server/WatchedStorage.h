// Storage as the service uses it: every call goes through to the engine while this keeps what
// the service must know of it without waiting on it. Calls in flight are timed as they run, so a
// database that stops answering is seen while its calls hang, not once they end (background
// batches, events and retention, are long by nature and not timed); a ping every
// fifth of a second finds a stall while no call is made; and the outcome of the last write says
// whether writes fail (a full disk) though reads still answer.
#pragma once

#include "server/Storage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tilvo::server {

class WatchedStorage : public Storage {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto PING_EVERY = std::chrono::milliseconds(200);
    static constexpr auto STALLED_AFTER = std::chrono::milliseconds(500);  // a ping unanswered this long: storage does not answer
    static constexpr auto WATCH_EVERY = std::chrono::milliseconds(5);

    // Called every WATCH_EVERY with the start of the oldest call still in flight (none: `now`).
    using InFlightReport = std::function<void(Clock::time_point oldestStart, Clock::time_point now)>;

    WatchedStorage(std::unique_ptr<Storage> engine, InFlightReport report = {});
    ~WatchedStorage() override;
    WatchedStorage(const WatchedStorage&) = delete;
    WatchedStorage& operator=(const WatchedStorage&) = delete;

    void SetInFlightReport(InFlightReport report);  // before requests are served

    enum class Health { Ok, Unreachable, WritesFailing };
    Health State(Clock::time_point now = Clock::now()) const;  // never waits on storage

    std::string EngineName() const override { return _engine->EngineName(); }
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
    // One a thread that calls storage: when its call began, or 0 while it makes none.
    struct alignas(64) Slot {
        std::atomic<Clock::rep> Since{0};
    };
    class Call;
    template <class Work>
    auto Read(Work&& work);
    template <class Work>
    auto Write(Work&& work, bool timed = true);  // untimed: a background batch (events, retention)
    Slot& ThreadSlot();
    void PingLoop();
    void WatchLoop();

    const uint64_t _id;
    std::unique_ptr<Storage> _engine;
    std::mutex _slotsMutex;  // taken once a thread, when it first calls storage
    std::deque<Slot> _slots;
    std::atomic<Clock::rep> _pingSince{0};     // 0 while no ping is in flight
    std::atomic<bool> _reachable{true};        // what the last ping, or a call that found storage away, said
    std::atomic<bool> _writesFailing{false};   // what the last write said
    std::mutex _reportMutex;
    InFlightReport _report;
    std::mutex _stopMutex;
    std::condition_variable _stopWake;
    bool _stopping = false;
    std::thread _pinger;
    std::thread _watcher;
};

}  // namespace tilvo::server
