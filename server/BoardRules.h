// The server's view of the game's rules (rules/): the boards a result can be submitted for, each
// with its check of which results a game on it can end with.
#pragma once

#include "rules/Boards.h"
#include "rules/ResultCheck.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tilvo::server {

using BoardRule = rules::Board;
using GameResult = rules::ResultCheck::Result;

class BoardRules {
public:
    BoardRules();  // every board of the rules; each check is worked out here, once

    // A game needs at least one move per pair, and no player makes a move (two taps) faster than this.
    static constexpr double MIN_SECONDS_PER_MOVE = 0.25;
    static double MinimumElapsed(const BoardRule& board) { return board.Pairs() * MIN_SECONDS_PER_MOVE; }

    const BoardRule* Find(std::string_view boardId) const;  // null for a board the game does not have
    // Empty when the board can produce the result; otherwise why not.
    std::string CheckResult(const BoardRule& board, const GameResult& result) const;

private:
    std::map<std::string, rules::ResultCheck, std::less<>> _checks;
};

bool IsKnownMode(std::string_view mode);  // "Unlimited", "Time Limited", "Relaxed", "Daily"

}  // namespace tilvo::server
