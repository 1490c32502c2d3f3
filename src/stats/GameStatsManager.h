// The one access point to the statistics entries. It holds nothing itself: every call works on
// gameStats of the account record of the current account save, and none of them saves (the
// callers save the account tree afterwards).
#pragma once

#include "model/GameStats.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tilvo {

class GameStatsData;

class GameStatsManager {
public:
    static GameStatsManager& Current();

    void Reset();  // clears every entry
    static std::string GetKey(const std::string& boardId, const std::string& mode, const std::string& themeId);
    // The entry of the combination, created (and logged) when missing. The reference is valid
    // until the next entry is created.
    GameStats& GetGameStats(const std::string& boardId, const std::string& mode, const std::string& themeId);
    // Copies of the entries of one board and mode, in list order.
    std::vector<GameStats> GetGameStats(const std::string& boardId, const std::string& mode);

    GameStats& OnGameStarted(const std::string& boardId, const std::string& mode, const std::string& themeId);
    GameStats& OnGameAbandoned(const std::string& boardId, const std::string& mode, const std::string& themeId);
    // Merges a result into the four bests, each judged on its own; `repair` (rebuilding from the
    // server's bests) changes only the bests, not BestAt, LastPlayedAt or the counters.
    GameStats& OnGameCompleted(const std::string& boardId, const std::string& mode, const std::string& themeId,
                               std::int64_t score, float eTime, std::int32_t moves, std::int32_t streak, bool repair);
    GameStats& SetHighScores(const std::string& boardId, const std::string& mode, const std::string& themeId,
                             std::int64_t score, float eTime, std::int32_t moves, std::int32_t streak);

private:
    GameStatsManager() = default;
    static GameStatsData& Data();
};

}  // namespace tilvo
