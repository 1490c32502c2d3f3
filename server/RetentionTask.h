// Keeps storage from growing without end: a background thread drops analytics events and the
// results beyond each account's bests once they are older than their retention, at start-up and
// every hour after.
#pragma once

#include "server/Storage.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tilvo::server {

class RetentionTask {
public:
    RetentionTask(Storage& storage, int eventDays, int scoreDays);  // 0 days: that kind is kept for ever
    ~RetentionTask();
    RetentionTask(const RetentionTask&) = delete;
    RetentionTask& operator=(const RetentionTask&) = delete;

private:
    void Run();

    Storage& _storage;
    const int _eventDays;
    const int _scoreDays;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace tilvo::server
