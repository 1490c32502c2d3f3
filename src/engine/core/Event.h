// A typed event (a button's onClick, a slider's onValueChanged, a game's end): listeners are called in the
// order added. A listener may add or remove listeners while it runs; removed ones are not
// called afterwards, added ones wait for the next Invoke.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace tilvo::engine {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener listener) {  // an id for RemoveListener
        _listeners.push_back({_nextId, std::move(listener)});
        return _nextId++;
    }
    void RemoveListener(int id) {
        std::erase_if(_listeners, [id](const Entry& e) { return e.id == id; });
    }
    std::size_t ListenerCount() const { return _listeners.size(); }

    void Invoke(Args... args) {
        const std::vector<Entry> snapshot = _listeners;
        for (const Entry& entry : snapshot) {
            const bool live = std::any_of(_listeners.begin(), _listeners.end(), [&](const Entry& e) { return e.id == entry.id; });
            if (live) entry.listener(args...);
        }
    }

private:
    struct Entry {
        int id;
        Listener listener;
    };
    std::vector<Entry> _listeners;
    int _nextId = 1;
};

}  // namespace tilvo::engine
