// The player's statistics entries, kept in the account save (gameStats of the user record).
#pragma once

#include "model/GameStats.h"

#include <cstdint>
#include <string>
#include <string_view>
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
};

}  // namespace tilvo
