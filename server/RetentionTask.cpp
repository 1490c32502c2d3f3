/*
 * Deletes old rows from a background thread, once at start and then an hour after each pass ends.
 * The thread exists only if at least one retention period is above zero.
 */
#include "server/RetentionTask.h"

#include "server/DailySchedule.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <chrono>

namespace tilvo::server {

namespace {
constexpr auto INTERVAL = std::chrono::hours(1);
constexpr int64_t SECONDS_PER_DAY = 24 * 3600;
}  // namespace

RetentionTask::RetentionTask(Storage& storage, int eventDays, int scoreDays, std::function<int64_t()> now)
    : _storage(storage), _eventDays(eventDays), _scoreDays(scoreDays), _now(std::move(now)) {
    if (_eventDays > 0 || _scoreDays > 0) _thread = std::thread([this] { Run(); });
}

RetentionTask::~RetentionTask() {
    {
        // Set under the mutex, so the change cannot fall between Run's check and its wait and miss
        // the wake-up. The join then waits for a pass in progress.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}

void RetentionTask::Run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        // Released during the database work, so the destructor can set the flag meanwhile.
        lock.unlock();
        const int64_t now = _now();
        try {
            // A period of 30 days gives now - 2,592,000 seconds; a disabled one passes 0.
            _storage.Prune(_eventDays > 0 ? now - _eventDays * SECONDS_PER_DAY : 0, _scoreDays > 0 ? now - _scoreDays * SECONDS_PER_DAY : 0);
            // Daily entries go with the results, but never before their day's leaderboard is no longer read.
            if (_scoreDays > 0) {
                const int64_t days = std::max<int64_t>(_scoreDays, DailySchedule::LEADERBOARD_DAYS_BACK);
                _storage.PruneDaily(DailySchedule::Today(now - days * SECONDS_PER_DAY));
            }
        } catch (const std::exception& e) {
            engine::Log::Warning("RETENTION old rows not dropped this time: {0}", e.what());
        }
        lock.lock();
        _wake.wait_for(lock, INTERVAL, [this] { return _stopping; });
    }
}

}  // namespace tilvo::server
