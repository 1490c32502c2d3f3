// What a found pair is worth: a base by the board's difficulty, a part for the pairs still hidden
// (the one just found included) and a bonus for every match of a run beyond the first. A mismatch
// neither gives nor takes points; moves and time do not count. 32-bit arithmetic, as the game's.
#pragma once

#include "rules/Boards.h"
#include "rules/Difficulties.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tilvo::rules {

class Scoring {
public:
    static constexpr std::int32_t MOVE_FACTOR = 5;     // points per pair still on the board
    static constexpr std::int32_t STREAK_FACTOR = 20;  // bonus per match of a run beyond the first

    // None for a difficulty that is not one of the four.
    static constexpr std::optional<std::int32_t> BaseScore(std::string_view difficulty) {
        if (const Difficulty* known = Difficulties::Find(difficulty)) return known->BaseScore;
        return std::nullopt;
    }
    // match: the pairs found so far, this one included.
    static constexpr std::int32_t MoveScore(std::int32_t match, std::int32_t totalMatches, std::int32_t factor = MOVE_FACTOR) {
        return factor * (totalMatches - match + 1);
    }
    // matchStreak: the run's length with this match.
    static constexpr std::int32_t StreakScore(std::int32_t matchStreak, std::int32_t factor = STREAK_FACTOR) {
        return matchStreak < 2 ? 0 : factor * (matchStreak - 1);
    }

    // What a whole game scores whatever its runs: the base and move parts of every pair.
    static constexpr std::int64_t GameBase(const Board& board) {
        const std::int64_t pairs = board.Pairs();
        return BaseScore(board.Difficulty).value_or(0) * pairs + MOVE_FACTOR * pairs * (pairs + 1) / 2;
    }
    // The streak bonus of one run of matches: STREAK_FACTOR x (1 + 2 + ... + (length - 1)).
    static constexpr std::int64_t RunBonus(std::int64_t length) { return STREAK_FACTOR * length * (length - 1) / 2; }
};

}  // namespace tilvo::rules
