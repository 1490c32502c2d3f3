/*
 * Logs a kept result as one line, leaving out account and streaks.
 */
#include "persistence/ScoreData.h"

#include "engine/core/Log.h"

namespace tilvo {

void ScoreData::Dump() const {
    engine::Log::Info("SCORE {0}/{1}/{2} {3}/{4}/{5}", boardId, gameMode, themeId, score, moves, elapsed);
}

}  // namespace tilvo
