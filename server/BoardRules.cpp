/*
 * Builds one result check per board of the rules, keyed by board id, and answers lookups and
 * result checks from that map, which does not change after construction.
 */
#include "server/BoardRules.h"

#include "rules/GameModes.h"

namespace tilvo::server {

BoardRules::BoardRules() {
    // Of two boards with the same id, emplace would keep the first.
    for (const rules::Board& board : rules::Boards::ALL) _checks.emplace(std::string(board.BoardId), rules::ResultCheck(board));
}

const BoardRule* BoardRules::Find(std::string_view boardId) const {
    auto it = _checks.find(boardId);
    return it == _checks.end() ? nullptr : &it->second.GetBoard();
}

std::string BoardRules::CheckResult(const BoardRule& board, const GameResult& result) const {
    auto it = _checks.find(board.BoardId);
    if (it == _checks.end()) return "unknown board";
    return it->second.Check(result);
}

bool IsKnownMode(std::string_view mode) { return rules::GameModes::Find(mode) != nullptr; }

}  // namespace tilvo::server
