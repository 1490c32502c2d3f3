/*
 * Forwards storage calls to the wrapped engine and records on the way how storage is doing. Read
 * and Write wrap the call: a Call object marks the thread's slot as busy, and the outcome sets the
 * atomic flags for reachability and failing writes. Two threads run beside the callers: the pinger
 * probes the engine and updates reachability, and the watcher scans the slots and reports the
 * oldest call in flight. State combines the flags with the age of the current ping, so it takes no
 * lock and makes no storage call. Both threads run until the destructor stops them.
 */
#include "server/WatchedStorage.h"

namespace tilvo::server {

// The calling thread's slot holds the call's start while it runs. Batches written in the
// background (events, retention) are long by nature and hold no request: they are not timed.
class WatchedStorage::Call {
public:
    explicit Call(WatchedStorage& owner, bool timed = true) : _slot(timed ? &owner.ThreadSlot() : nullptr) {
        // 0 in a slot means idle, so a start time is raised to at least 1. Relaxed order is enough
        // because the slot's value guards no other data.
        if (_slot) _slot->Since.store(std::max<Clock::rep>(1, Clock::now().time_since_epoch().count()), std::memory_order_relaxed);
    }
    ~Call() {
        // Runs on exceptions too, so a call that throws does not stay in the report as one that
        // hangs.
        if (_slot) _slot->Since.store(0, std::memory_order_relaxed);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    Slot* _slot;
};

namespace {
// Numbers start at 1, which leaves 0 to mean "no instance yet" in the per-thread cache.
uint64_t NextInstance() {
    static std::atomic<uint64_t> count{0};
    return ++count;
}
}  // namespace

WatchedStorage::WatchedStorage(std::unique_ptr<Storage> engine, InFlightReport report)
    : _id(NextInstance()), _engine(std::move(engine)), _report(std::move(report)) {
    // The threads start in the body, when all members they use have been initialized.
    _pinger = std::thread([this] { PingLoop(); });
    _watcher = std::thread([this] { WatchLoop(); });
}

WatchedStorage::~WatchedStorage() {
    {
        // Setting the flag under the mutex means a loop cannot test it, miss the notification and
        // then sleep out its full wait.
        std::lock_guard lock(_stopMutex);
        _stopping = true;
    }
    // Both loops wait on the same condition, so one notify_all reaches both. They must be joined
    // before the members they use are destroyed.
    _stopWake.notify_all();
    _watcher.join();
    _pinger.join();  // a ping in flight ends by its deadline
}

void WatchedStorage::SetInFlightReport(InFlightReport report) {
    // The watcher holds this lock while it runs the report, so once this returns the previous
    // report is no longer running. A report must therefore not call this itself.
    std::lock_guard lock(_reportMutex);
    _report = std::move(report);
}

WatchedStorage::Slot& WatchedStorage::ThreadSlot() {
    // Keyed by the instance's number, not its address: a later instance may reuse an address.
    struct Cached {
        uint64_t Owner = 0;
        Slot* Found = nullptr;
    };
    thread_local Cached cached;
    // Only a thread's first call on this instance, or its first after using another instance,
    // takes the lock; later ones go straight to the cached slot.
    if (cached.Owner != _id) {
        std::lock_guard lock(_slotsMutex);
        // A deque does not move its elements when it grows at the end, so pointers held by other
        // threads stay valid. The lock keeps the watcher from iterating while a slot is added.
        cached = Cached{_id, &_slots.emplace_back()};
    }
    return *cached.Found;
}

WatchedStorage::Health WatchedStorage::State(Clock::time_point now) const {
    const Clock::rep pingSince = _pingSince.load(std::memory_order_relaxed);
    // A ping that hangs has not returned a result yet, so its age is judged here: at 499 ms the
    // last known flag still counts, at 500 ms storage is unreachable whatever the flag says.
    const bool stalled = pingSince != 0 && now.time_since_epoch().count() - pingSince >= Clock::duration(STALLED_AFTER).count();
    // Unreachable outranks failing writes: the write flag is looked at only while storage answers.
    if (stalled || !_reachable.load(std::memory_order_relaxed)) return Health::Unreachable;
    if (_writesFailing.load(std::memory_order_relaxed)) return Health::WritesFailing;
    return Health::Ok;
}

void WatchedStorage::PingLoop() {
    std::unique_lock lock(_stopMutex);
    while (!_stopping) {
        // The lock is given up during the ping, since the watcher and the destructor need the same
        // mutex and a ping may take long.
        lock.unlock();
        _pingSince.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        const bool answered = Ping();
        _pingSince.store(0, std::memory_order_relaxed);
        _reachable.store(answered, std::memory_order_relaxed);
        lock.lock();
        // The pause counts from the end of a ping, so this loop never has two in flight, and
        // stopping cuts it short.
        _stopWake.wait_for(lock, PING_EVERY, [this] { return _stopping; });
    }
}

void WatchedStorage::WatchLoop() {
    std::unique_lock lock(_stopMutex);
    // wait_for returns the predicate, so true means stopping and a timeout means it is time for
    // another scan.
    while (!_stopWake.wait_for(lock, WATCH_EVERY, [this] { return _stopping; })) {
        const auto now = Clock::now();
        // Starting from `now` gives the "nothing in flight" answer without a special case. With
        // calls begun at 70 and 90 and now at 100, the result is 70.
        Clock::rep oldest = now.time_since_epoch().count();
        {
            std::lock_guard slots(_slotsMutex);
            for (const Slot& slot : _slots) {
                const Clock::rep since = slot.Since.load(std::memory_order_relaxed);
                if (since != 0 && since < oldest) oldest = since;
            }
        }
        // The slots lock is already released here, so a slow report does not hold up threads that
        // are registering. _stopMutex is still held, so the destructor waits for a running report.
        std::lock_guard report(_reportMutex);
        if (_report) _report(Clock::time_point(Clock::duration(oldest)), now);
    }
}

namespace {
// Written only when it changes: every call of every thread passes here.
void Set(std::atomic<bool>& flag, bool value) {
    if (flag.load(std::memory_order_relaxed) != value) flag.store(value, std::memory_order_relaxed);
}
}  // namespace

// A call that finds storage away says so at once, and one answered says it is back, as pings do.
template <class Work>
auto WatchedStorage::Read(Work&& work) {
    Call call(*this);
    try {
        auto result = work();
        Set(_reachable, true);
        return result;
    } catch (const StorageUnavailable&) {
        // Only StorageUnavailable touches the flag; other exceptions pass through and leave the
        // health as it was.
        Set(_reachable, false);
        throw;
    }
}

template <class Work>
auto WatchedStorage::Write(Work&& work, bool timed) {
    Call call(*this, timed);
    try {
        // A void result cannot be held in a variable, so the two cases need separate branches. In
        // both, the flags are set only after the work has returned without throwing.
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            Set(_reachable, true);
            Set(_writesFailing, false);
        } else {
            auto result = work();
            Set(_reachable, true);
            Set(_writesFailing, false);
            return result;
        }
    } catch (const StorageUnavailable&) {
        // Handled apart from StorageError: a write that did not reach storage says nothing about
        // whether writes fail, so _writesFailing keeps its value.
        Set(_reachable, false);
        throw;
    } catch (const StorageError&) {
        // Stays set until a later write succeeds; reads and pings do not clear it.
        Set(_writesFailing, true);
        throw;
    }
}

bool WatchedStorage::Ping() {
    // Timed like other calls, so a hanging ping shows in the in-flight report. It does not go
    // through Read because PingLoop sets _reachable from the answer itself.
    Call call(*this);
    return _engine->Ping();
}

std::optional<Account> WatchedStorage::FindAccount(const std::string& localId) {
    return Read([&] { return _engine->FindAccount(localId); });
}

Account WatchedStorage::CreateAccount(const std::string& localId, const std::string& name, const std::string& environment, int64_t now,
                                      bool& created) {
    // The lambda captures by reference and runs before Write returns, so the engine gets the
    // caller's own `created`.
    return Write([&] { return _engine->CreateAccount(localId, name, environment, now, created); });
}

void WatchedStorage::UpdateEnvironment(int64_t accountId, const std::string& environment, int64_t now) {
    Write([&] { _engine->UpdateEnvironment(accountId, environment, now); });
}

void WatchedStorage::AddCredential(int64_t accountId, const std::string& selector, const std::string& passwordHash, int64_t now) {
    Write([&] { _engine->AddCredential(accountId, selector, passwordHash, now); });
}

std::optional<std::string> WatchedStorage::CredentialHash(int64_t accountId, const std::string& selector) {
    return Read([&] { return _engine->CredentialHash(accountId, selector); });
}

void WatchedStorage::AddToken(int64_t accountId, const std::string& tokenHash, int64_t expiresAt, int64_t now) {
    Write([&] { _engine->AddToken(accountId, tokenHash, expiresAt, now); });
}

std::optional<TokenOwner> WatchedStorage::TokenAccount(const std::string& localId, const std::string& tokenHash, int64_t now) {
    return Read([&] { return _engine->TokenAccount(localId, tokenHash, now); });
}

void WatchedStorage::StoreSave(int64_t accountId, const std::string& saveData, int64_t now, int keep) {
    Write([&] { _engine->StoreSave(accountId, saveData, now, keep); });
}

bool WatchedStorage::AddScore(int64_t accountId, const ScoreEntry& entry) {
    // A false result is still a successful write for the health flags; only an exception counts as
    // failure.
    return Write([&] { return _engine->AddScore(accountId, entry); });
}

bool WatchedStorage::HasScore(int64_t accountId, const ScoreEntry& entry) {
    return Read([&] { return _engine->HasScore(accountId, entry); });
}

std::vector<BestScore> WatchedStorage::BestScores(int64_t accountId) {
    return Read([&] { return _engine->BestScores(accountId); });
}

LeaderboardLists WatchedStorage::Leaderboards(const ScoreKey& key, int limit) {
    return Read([&] { return _engine->Leaderboards(key, limit); });
}

DailyOutcome WatchedStorage::AddDailyEntry(int64_t accountId, const DailyEntry& entry) {
    return Write([&] { return _engine->AddDailyEntry(accountId, entry); });
}

std::vector<LeaderboardRow> WatchedStorage::DailyLeaderboard(const std::string& date, const std::string& boardId, int64_t accountId, int limit) {
    return Read([&] { return _engine->DailyLeaderboard(date, boardId, accountId, limit); });
}

void WatchedStorage::AddEvents(const std::vector<EventRecord>& events) {
    // Passing false only leaves out the timing: a failing batch still sets the health flags.
    Write([&] { _engine->AddEvents(events); }, false);
}

Account WatchedStorage::BindIdentity(int64_t accountId, const IdentityLink& link) {
    return Write([&] { return _engine->BindIdentity(accountId, link); });
}

void WatchedStorage::Prune(int64_t eventsBefore, int64_t scoresBefore) {
    Write([&] { _engine->Prune(eventsBefore, scoresBefore); }, false);
}

void WatchedStorage::PruneDaily(const std::string& before) {
    Write([&] { _engine->PruneDaily(before); }, false);
}

}  // namespace tilvo::server
