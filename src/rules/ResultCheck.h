// Whether a finished game's result is one a board can produce. Every turn is a move; the matches
// fall into runs split by mismatches, so a game scores Scoring::GameBase plus a RunBonus per run
// and needs a mismatch before every run but the first. Score, moves and best streak are accepted
// exactly when some sequence of matches and mismatches ends with all three.
#pragma once

#include "rules/Boards.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tilvo::rules {

class ResultCheck {
public:
    // What the game submits at its end.
    struct Result {
        int Score = 0;
        int Moves = 0;
        int MatchStreak = 0;     // the game's best run of matches
        int MismatchStreak = 0;  // mismatches since the last match: 0 from the game, which ends on one
    };

    // Works out once which runs each score needs: about Pairs()^4 / 2 steps and Pairs()^3 / 2
    // two-byte counters (a 4 x 4 board: under 3 million steps, about 110 KiB).
    explicit ResultCheck(const Board& board);

    const Board& GetBoard() const { return _board; }
    // Empty when the board can produce the result; otherwise why not.
    std::string Check(const Result& result) const;

private:
    Board _board;
    // _fewestRuns[s - 1][k]: the fewest runs of a game whose longest run has s matches and whose
    // runs' bonuses add up to k x STREAK_FACTOR; 0 when no game has both.
    std::vector<std::vector<std::uint16_t>> _fewestRuns;
};

}  // namespace tilvo::rules
