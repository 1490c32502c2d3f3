#include "model/GameStatsData.h"

#include <algorithm>
#include <utility>

namespace tilvo {

namespace {
template <class Stats>
auto FindKey(Stats& stats, const std::string& key) {
    return std::find_if(stats.begin(), stats.end(), [&](const GameStats& entry) { return entry.Key == key; });
}
}  // namespace

bool GameStatsData::ContainsKey(const std::string& key) const { return Get(key) != nullptr; }

GameStats* GameStatsData::Get(const std::string& key) {
    const auto it = FindKey(Stats, key);
    return it == Stats.end() ? nullptr : &*it;
}

const GameStats* GameStatsData::Get(const std::string& key) const {
    const auto it = FindKey(Stats, key);
    return it == Stats.end() ? nullptr : &*it;
}

void GameStatsData::Add(const std::string& /*key*/, GameStats stats) { Stats.push_back(std::move(stats)); }

bool GameStatsData::Remove(const std::string& key) {
    const auto it = FindKey(Stats, key);
    if (it == Stats.end()) return false;
    Stats.erase(it);
    return true;
}

void GameStatsData::UpdateKey(const std::string& oldkey, const std::string& newkey) {
    if (GameStats* stats = Get(oldkey)) stats->Key = newkey;
}

void GameStatsData::Clear() { Stats.clear(); }

void GameStatsData::Dump() const {
    for (const GameStats& stats : Stats) stats.Dump();
}

}  // namespace tilvo
