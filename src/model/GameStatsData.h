// The player's statistics entries, kept in the account save (gameStats of the user record).
#pragma once

#include "model/GameStats.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tilvo {

class GameStatsData {
public:
    static constexpr std::string_view ClassName = "GameStatsData";

    std::vector<GameStats> Stats;  // in the order they were added; searches take the first match
    std::int64_t LastUpdate = 0;   // carried in the save; nothing sets it

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Stats", self.Stats);
        field("LastUpdate", self.LastUpdate);
    }

    bool ContainsKey(const std::string& key) const;
    GameStats* Get(const std::string& key);  // the first entry with that Key, or null; valid until the next Add
    const GameStats* Get(const std::string& key) const;
    void Add(const std::string& key, GameStats stats);  // appends; the entry's own Key is what searches use
    bool Remove(const std::string& key);                // removes the first entry with that Key
    void UpdateKey(const std::string& oldkey, const std::string& newkey);
    void Clear();
    void Dump() const;

private:
    // Key -> position of its first entry, so a lookup costs the same with 10 entries or 10,000.
    // Rebuilt whenever Stats was changed behind its back (a load fills it directly).
    void Reindex() const;
    bool IndexCurrent() const { return _indexedSize == Stats.size() && _indexedData == Stats.data(); }
    std::size_t Position(const std::string& key) const;  // Stats.size() when absent

    mutable std::unordered_map<std::string, std::size_t> _index;
    mutable std::size_t _indexedSize = 0;
    mutable const GameStats* _indexedData = nullptr;
};

}  // namespace tilvo
