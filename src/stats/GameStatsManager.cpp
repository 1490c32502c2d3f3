/*
 * Finds or creates the statistics entry of a board, mode and theme, and updates its counters,
 * times and bests. Every path goes through Data, which reaches into the current save on each call,
 * so no pointer to an older save is kept here. The event methods return the entry they changed.
 */
#include "stats/GameStatsManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "model/GameStatsData.h"
#include "persistence/RemoteData.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"

#include <memory>

namespace tilvo {

using engine::Clock;
using engine::Log;

GameStatsManager& GameStatsManager::Current() {
    static GameStatsManager manager;
    return manager;
}

GameStatsData& GameStatsManager::Data() {
    RemoteData& remote = SaveManager::Current().GetRemoteData();
    // The save manager keeps both in place; this only guards a tree someone emptied by hand.
    if (!remote.User) remote.User = std::make_unique<UserData>();
    if (!remote.User->gameStats) remote.User->ResetStatsData();
    return *remote.User->gameStats;
}

void GameStatsManager::Reset() { Data().Clear(); }

// Ids "b1", "m" and "t2" give "b1_m_t2". Entries are looked up by this text, so with another
// format those already stored would no longer be found.
std::string GameStatsManager::GetKey(const std::string& boardId, const std::string& mode, const std::string& themeId) {
    return boardId + "_" + mode + "_" + themeId;
}

GameStats& GameStatsManager::GetGameStats(const std::string& boardId, const std::string& mode, const std::string& themeId) {
    GameStatsData& data = Data();
    const std::string key = GetKey(boardId, mode, themeId);
    if (GameStats* stats = data.Get(key)) return *stats;
    Log::InfoText("HS " + key + " not found; adding new... ");
    data.Add(key, GameStats(key, boardId, mode, themeId));
    // Relies on Add appending the new entry at the end of Stats.
    return data.Stats.back();
}

std::vector<GameStats> GameStatsManager::GetGameStats(const std::string& boardId, const std::string& mode) {
    std::vector<GameStats> found;
    for (const GameStats& stats : Data().Stats) {
        // Matches the fields, not the key, so the theme plays no part.
        if (stats.BoardId == boardId && stats.Mode == mode) found.push_back(stats);
    }
    return found;
}

GameStats& GameStatsManager::OnGameStarted(const std::string& boardId, const std::string& mode, const std::string& themeId) {
    GameStats& stats = GetGameStats(boardId, mode, themeId);
    stats.LastPlayedAt = Clock::UtcNowTicks();
    stats.GamesStarted += 1;
    return stats;
}

GameStats& GameStatsManager::OnGameAbandoned(const std::string& boardId, const std::string& mode, const std::string& themeId) {
    GameStats& stats = GetGameStats(boardId, mode, themeId);
    stats.GamesAbandoned += 1;
    stats.LastPlayedAt = Clock::UtcNowTicks();
    return stats;
}

GameStats& GameStatsManager::OnGameCompleted(const std::string& boardId, const std::string& mode, const std::string& themeId,
                                             std::int64_t score, float eTime, std::int32_t moves, std::int32_t streak,
                                             bool repair) {
    GameStats& stats = GetGameStats(boardId, mode, themeId);
    // Read once, so that BestAt and LastPlayedAt agree exactly when a game sets a best. Example:
    // with 1200 points, 90 s, 40 moves and streak 5 stored, a result of 1100, 80 s, 40 and 6
    // changes only the time and the streak.
    const engine::Ticks now = Clock::UtcNowTicks();
    // The comparisons are strict: an equal result is no new best. For time, moves and streak a
    // stored 0 means none yet, so the first result always counts.
    if (stats.BestScore < score) {
        stats.BestScore = score;
        if (!repair) stats.BestAt = now;
    }
    if (stats.BestTime == 0 || eTime < stats.BestTime) {
        stats.BestTime = eTime;
        if (!repair) stats.BestAt = now;
    }
    if (stats.BestMoves == 0 || moves < stats.BestMoves) {
        stats.BestMoves = moves;
        if (!repair) stats.BestAt = now;
    }
    if (stats.BestStreak == 0 || stats.BestStreak < streak) {
        stats.BestStreak = streak;
        if (!repair) stats.BestAt = now;
    }
    if (!repair) {
        stats.LastPlayedAt = now;
        stats.GamesCompleted += 1;
    }
    return stats;
}

// The given figures pass through the same comparisons, so a lower score or a longer time does not
// replace a better one already stored.
GameStats& GameStatsManager::SetHighScores(const std::string& boardId, const std::string& mode, const std::string& themeId,
                                           std::int64_t score, float eTime, std::int32_t moves, std::int32_t streak) {
    return OnGameCompleted(boardId, mode, themeId, score, eTime, moves, streak, true);
}

}  // namespace tilvo
