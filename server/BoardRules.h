// The boards a result can be submitted for, and the bounds the scoring rules put on a result:
// per found pair base(difficulty) + 5 x (pairs left + 1) + 20 x (streak - 1), a move per turned pair.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tilvo::server {

struct BoardRule {
    std::string BoardId;
    std::string Difficulty;
    int Rows = 0;
    int Columns = 0;

    int Pairs() const { return Rows * Columns * 6 / 2; }
    int BaseScore() const;
};

struct GameResult {
    int Score = 0;
    int Moves = 0;
    int MatchStreak = 0;
    int MismatchStreak = 0;
};

class BoardRules {
public:
    BoardRules();                                                  // the game's four boards
    static BoardRules Load(const std::filesystem::path& contentDir);  // boards.json in the content folder, if present

    const BoardRule* Find(const std::string& boardId) const;
    // Empty when the board can produce the result; otherwise why not.
    std::string CheckResult(const BoardRule& board, const GameResult& result) const;

private:
    std::map<std::string, BoardRule> _boards;
};

bool IsKnownMode(const std::string& mode);  // "Unlimited", "Time Limited", "Relaxed"

}  // namespace tilvo::server
