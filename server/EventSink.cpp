#include "server/EventSink.h"

#include "engine/core/Log.h"

#include <chrono>

namespace tilvo::server {

namespace {
constexpr size_t BATCH = 500;
constexpr auto FLUSH_INTERVAL = std::chrono::milliseconds(200);
}  // namespace

EventSink::EventSink(Storage& storage, size_t capacity) : _storage(storage), _capacity(capacity), _thread([this] { Run(); }) {}

EventSink::~EventSink() { Stop(); }

bool EventSink::Submit(EventRecord event) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping || _queue.size() >= _capacity) return false;
        _queue.push_back(std::move(event));
        if (_queue.size() < BATCH) return true;
    }
    _wake.notify_one();
    return true;
}

void EventSink::Stop() {
    {
        std::lock_guard lock(_mutex);
        if (_stopping && !_thread.joinable()) return;
        _stopping = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}

void EventSink::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait_for(lock, FLUSH_INTERVAL, [this] { return _stopping || _queue.size() >= BATCH; });
        std::vector<EventRecord> batch;
        batch.swap(_queue);
        const bool stopping = _stopping;
        lock.unlock();
        if (!batch.empty()) {
            try {
                _storage.AddEvents(batch);
            } catch (const std::exception& e) {
                engine::Log::Error("EVENTS lost {0} events: {1}", batch.size(), e.what());
            }
        }
        lock.lock();
        if (stopping && _queue.empty()) return;
    }
}

}  // namespace tilvo::server
