#include "game/ScoringSystem.h"

#include "engine/core/Log.h"
#include "model/GameData.h"
#include "model/GameMaster.h"

namespace tilvo {

using engine::Log;

ScoringSystem& ScoringSystem::Current() {
    static ScoringSystem* instance = [] {
        static ScoringSystem system;
        system.Init();
        return &system;
    }();
    return *instance;
}

bool ScoringSystem::Init() {
    // The boards come from the scene composition; nothing to find here.
    return true;
}

ScoringSystem::ScoreData ScoringSystem::GetScore(const GameData& gameData) {
    return GetMoveScore(gameData.boardId, gameData.moves, gameData.matches, gameData.totalMatches, gameData.matchStreak,
                        gameData.mismatchStreak);
}

ScoringSystem::ScoreData ScoringSystem::GetMoveScore(const std::string& boardId, int moves, int match, int totalMatches,
                                                     int matchStreak, int mismatchStreak) {
    ScoreData score;
    const BoardSO* board = boards ? boards->FindOrFirst(boardId) : nullptr;
    const std::string difficulty = board ? board->Difficulty : std::string();
    if (difficulty == GameMaster::DIFFICULTY_TUTORIAL) {
        score.baseScore = 1;
    } else if (difficulty == GameMaster::DIFFICULTY_NORMAL) {
        score.baseScore = 10;
    } else if (difficulty == GameMaster::DIFFICULTY_EXPERT) {
        score.baseScore = 25;
    } else if (difficulty == GameMaster::DIFFICULTY_HARDCORE) {
        score.baseScore = 50;
    } else {
        Log::WarningText("UNRECOGNIZED Board: " + boardId);
    }
    score.moveScore = MOVE_FACTOR * (totalMatches - match + 1);
    score.streakScore = matchStreak < 2 ? 0 : STREAK_FACTOR * (matchStreak - 1);
    Log::Info("SCORINGSYS {0}/{1}/{2}/{3}/{4}", moves, match, totalMatches, matchStreak, mismatchStreak);
    Log::Info("SCORINGSYS {0}, {1}, {2}, {3}", score.baseScore, score.moveScore, score.streakScore, score.TotalScore());
    return score;
}

}  // namespace tilvo
