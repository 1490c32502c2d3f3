// How many points a found pair is worth: a base by the board's difficulty, a part for the
// pairs still hidden and a bonus for a run of matches (the rules' Scoring, which the server
// checks results by).
#pragma once

#include "assets/BoardCatalogue.h"
#include "rules/Scoring.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tilvo {

class GameData;

class ScoringSystem {
public:
    // The points of one match; not saved (a different type from the saved score record).
    class ScoreData {
    public:
        std::int32_t baseScore = 0;
        std::int32_t moveScore = 0;
        std::int32_t streakScore = 0;
        std::int32_t TotalScore() const { return baseScore + moveScore + streakScore; }
    };

    static ScoringSystem& Current();

    std::shared_ptr<const BoardCatalogue> boards;  // the scene composition hands it over
    std::int32_t MOVE_FACTOR = rules::Scoring::MOVE_FACTOR;
    std::int32_t STREAK_FACTOR = rules::Scoring::STREAK_FACTOR;

    bool Init();
    ScoreData GetScore(const GameData& gameData);
    ScoreData GetMoveScore(const std::string& boardId, int moves, int match, int totalMatches, int matchStreak,
                           int mismatchStreak);

private:
    ScoringSystem() = default;
};

}  // namespace tilvo
