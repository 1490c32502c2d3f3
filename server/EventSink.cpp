/*
 * Queues events in memory and has one thread write them to storage. Submit, Stop and the thread
 * share the queue and the stop flag under one mutex; the thread swaps the whole queue out and
 * writes it with the mutex free, so Submit does not wait for the database.
 */
#include "server/EventSink.h"

#include "engine/core/Log.h"

#include <chrono>
#include <iterator>

namespace tilvo::server {

namespace {
constexpr size_t BATCH = 500;
constexpr auto FLUSH_INTERVAL = std::chrono::milliseconds(200);
}  // namespace

// _thread is declared last, so the mutex, the condition and the queue exist before Run uses them.
EventSink::EventSink(Storage& storage, size_t capacity) : _storage(storage), _capacity(capacity), _thread([this] { Run(); }) {}

EventSink::~EventSink() { Stop(); }

bool EventSink::Submit(EventRecord event) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping || _queue.size() >= _capacity) return false;
        _queue.push_back(std::move(event));
        // Below a full batch the thread is not woken; its flush interval picks the event up.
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
        // Read under the same lock as the swap: once it is true Submit refuses, so this batch is
        // the last.
        const bool stopping = _stopping;
        lock.unlock();
        bool keep = false;
        if (!batch.empty()) {
            try {
                _storage.AddEvents(batch);
            } catch (const StorageUnavailable& e) {
                // When stopping, the batch is not put back, or the thread could retry without end.
                keep = !stopping;
                if (!keep) engine::Log::Error("EVENTS lost {0} events: {1}", batch.size(), e.what());
            } catch (const std::exception& e) {
                engine::Log::Error("EVENTS lost {0} events: {1}", batch.size(), e.what());
            }
        }
        lock.lock();
        if (keep) {
            // The database is away: the batch waits in front of what came since, as far as there is room.
            const size_t room = _capacity > _queue.size() ? _capacity - _queue.size() : 0;
            if (batch.size() > room) {
                engine::Log::Error("EVENTS lost {0} events: the queue is full while storage is unavailable", batch.size() - room);
                // The oldest events go: with room for 300, a batch of 500 loses its first 200.
                batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(batch.size() - room));
            }
            _queue.insert(_queue.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        }
        if (stopping && _queue.empty()) return;
    }
}

}  // namespace tilvo::server
