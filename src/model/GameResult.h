// What a finished game achieved, as the game over flow hands it to whoever listens.
#pragma once

#include "engine/core/Event.h"

#include <cstdint>
#include <string>

namespace tilvo {

struct GameResult {
    std::string boardId;
    std::string mode;
    std::string themeId;
    std::int32_t score = 0;
    float elapsedTime = 0;
    std::int32_t moves = 0;
    std::int32_t bestMatchStreak = 0;
};

// Raised once per finished game, when its board effect has ended and before the game over screen shows.
using GameFinishedEvent = engine::Event<const GameResult&>;

}  // namespace tilvo
