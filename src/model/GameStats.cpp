/*
 * Builds a statistics entry from its identifying texts, leaving counts and bests at zero, and
 * writes entries to the log.
 */
#include "model/GameStats.h"

#include "engine/core/Log.h"

#include <utility>

namespace tilvo {

using engine::Log;

// The key is stored as given, not joined from the other three here, so the caller must pass a
// matching one.
GameStats::GameStats(std::string key, std::string boardId, std::string mode, std::string themeId)
    : Key(std::move(key)), BoardId(std::move(boardId)), Mode(std::move(mode)), ThemeId(std::move(themeId)) {}

void GameStats::Dump() const {
    Log::InfoText("Board: " + BoardId);
    Log::InfoText("Mode: " + Mode);
    Log::InfoText("Theme: " + ThemeId);
    Log::Info("Best Score: {0}", BestScore);
    Log::Info("Best Time: {0}", BestTime);
    Log::Info("Best At: {0}", BestAt);
    Log::Info("Best Move: {0}", BestMoves);
    Log::Info("Best Streak: {0}", BestStreak);
    Log::Info("Games Played: {0}", GamesCompleted);
    Log::Info("Last Played At: {0}", LastPlayedAt);
}

}  // namespace tilvo
