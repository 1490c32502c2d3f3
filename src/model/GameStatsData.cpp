/*
 * Finds statistics entries by key through an index over the Stats vector. Position serves both Get
 * overloads and Remove, rebuilding the index first when the vector's size or storage address
 * differs from what was indexed.
 */
#include "model/GameStatsData.h"

#include <utility>

namespace tilvo {

void GameStatsData::Reindex() const {
    _index.clear();
    _index.reserve(Stats.size());
    for (std::size_t i = 0; i < Stats.size(); ++i) _index.emplace(Stats[i].Key, i);  // the first entry of a key wins
    _indexedSize = Stats.size();
    _indexedData = Stats.data();
}

std::size_t GameStatsData::Position(const std::string& key) const {
    if (!IndexCurrent()) Reindex();
    const auto it = _index.find(key);
    // The entry's own Key is compared too, since Get hands out pointers through which it can be
    // changed.
    if (it != _index.end() && Stats[it->second].Key == key) return it->second;
    if (it == _index.end()) return Stats.size();
    // An entry's Key was changed in place: look again from scratch.
    Reindex();
    const auto again = _index.find(key);
    return again == _index.end() ? Stats.size() : again->second;
}

bool GameStatsData::ContainsKey(const std::string& key) const { return Get(key) != nullptr; }

GameStats* GameStatsData::Get(const std::string& key) {
    const std::size_t at = Position(key);
    return at == Stats.size() ? nullptr : &Stats[at];
}

const GameStats* GameStatsData::Get(const std::string& key) const {
    const std::size_t at = Position(key);
    return at == Stats.size() ? nullptr : &Stats[at];
}

void GameStatsData::Add(const std::string& /*key*/, GameStats stats) {
    // Asked before the append, which changes the size and may move the storage.
    const bool current = IndexCurrent();
    Stats.push_back(std::move(stats));
    if (!current) return;  // rebuilt at the next lookup
    // For a duplicate key emplace changes nothing, so the earlier entry stays the one found.
    _index.emplace(Stats.back().Key, Stats.size() - 1);
    _indexedSize = Stats.size();
    _indexedData = Stats.data();
}

bool GameStatsData::Remove(const std::string& key) {
    const std::size_t at = Position(key);
    if (at == Stats.size()) return false;
    Stats.erase(Stats.begin() + static_cast<std::ptrdiff_t>(at));
    // Erasing moves every later entry down by one, so their stored positions no longer hold.
    Reindex();
    return true;
}

void GameStatsData::UpdateKey(const std::string& oldkey, const std::string& newkey) {
    if (GameStats* stats = Get(oldkey)) {
        stats->Key = newkey;
        Reindex();
    }
}

void GameStatsData::Clear() {
    Stats.clear();
    Reindex();
}

void GameStatsData::Dump() const {
    for (const GameStats& stats : Stats) stats.Dump();
}

}  // namespace tilvo
