// Takes analytics events without touching storage on the request path: they queue in memory
// and a background thread writes them in batches. A full queue refuses rather than grows; while
// the database is unavailable the queue keeps what it holds and is tried again.
#pragma once

#include "server/Storage.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tilvo::server {

class EventSink {
public:
    explicit EventSink(Storage& storage, size_t capacity = 100000);
    ~EventSink();  // writes what is still queued
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    bool Submit(EventRecord event);  // false when the queue is full
    void Stop();

private:
    void Run();

    Storage& _storage;
    const size_t _capacity;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<EventRecord> _queue;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace tilvo::server
