// A map that keeps insertion order (what enumeration order means for the game's dictionaries).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tilvo::engine {

template <class Key, class Value>
class OrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    bool Add(Key key, Value value) {  // false, and nothing changes, when the key is present
        if (_index.contains(key)) return false;
        _index.emplace(key, _entries.size());
        _entries.emplace_back(std::move(key), std::move(value));
        return true;
    }
    Value* Find(const Key& key) {
        const auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    const Value* Find(const Key& key) const {
        const auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    bool Contains(const Key& key) const { return _index.contains(key); }
    Value& operator[](const Key& key) {  // inserts a default value at the end when missing
        if (auto* found = Find(key)) return *found;
        Add(key, Value{});
        return _entries.back().second;
    }
    void Clear() {
        _entries.clear();
        _index.clear();
    }
    std::size_t Size() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

    auto begin() { return _entries.begin(); }
    auto end() { return _entries.end(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    std::vector<Entry> _entries;
    std::unordered_map<Key, std::size_t> _index;
};

}  // namespace tilvo::engine
