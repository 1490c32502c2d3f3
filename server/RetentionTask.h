// Keeps storage from growing without end: a background thread drops analytics events, the
// results beyond each account's bests and the daily entries once they are older than their
// retention, at start-up and every hour after.
#pragma once

#include "server/Storage.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tilvo::server {

class RetentionTask {
public:
    // 0 days: that kind is kept for ever. `now` gives Unix seconds, the clock rows are stamped with.
    RetentionTask(Storage& storage, int eventDays, int scoreDays, std::function<int64_t()> now);
    ~RetentionTask();
    RetentionTask(const RetentionTask&) = delete;
    RetentionTask& operator=(const RetentionTask&) = delete;

private:
    void Run();

    Storage& _storage;
    const int _eventDays;
    const int _scoreDays;
    const std::function<int64_t()> _now;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace tilvo::server
