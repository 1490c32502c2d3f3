/*
 * Turns the state of a game into the points for one found pair, split into three parts. GetScore
 * only unpacks the game data; GetMoveScore looks up the board, asks the shared rules for each part
 * and logs inputs and result. No score is kept between calls.
 */
#include "game/ScoringSystem.h"

#include "engine/core/Log.h"
#include "model/GameData.h"

#include <optional>

namespace tilvo {

using engine::Log;

ScoringSystem& ScoringSystem::Current() {
    // Init runs inside the static's initialiser, so it has finished before the first caller gets
    // the reference and does not run again here.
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
    const std::optional<std::int32_t> base = board ? rules::Scoring::BaseScore(board->Difficulty) : std::nullopt;
    // Without a catalogue, a board or a known difficulty the base stays 0, while the other two
    // parts still count.
    if (base) {
        score.baseScore = *base;
    } else {
        Log::WarningText("UNRECOGNIZED Board: " + boardId);
    }
    score.moveScore = rules::Scoring::MoveScore(match, totalMatches, MOVE_FACTOR);
    score.streakScore = rules::Scoring::StreakScore(matchStreak, STREAK_FACTOR);
    Log::Info("SCORINGSYS {0}/{1}/{2}/{3}/{4}", moves, match, totalMatches, matchStreak, mismatchStreak);
    Log::Info("SCORINGSYS {0}, {1}, {2}, {3}", score.baseScore, score.moveScore, score.streakScore, score.TotalScore());
    return score;
}

}  // namespace tilvo
