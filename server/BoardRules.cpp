#include "server/BoardRules.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace tilvo::server {

int BoardRule::BaseScore() const {
    if (Difficulty == "Tutorial") return 1;
    if (Difficulty == "Normal") return 10;
    if (Difficulty == "Expert") return 25;
    if (Difficulty == "Hardcore") return 50;
    return 0;
}

BoardRules::BoardRules() {
    for (const BoardRule& rule : {BoardRule{"tilvo.board.tutorial", "Tutorial", 1, 1}, BoardRule{"tilvo.board.cube2x2", "Normal", 2, 2},
                                  BoardRule{"tilvo.board.cube3x3", "Expert", 3, 3}, BoardRule{"tilvo.board.cube4x4", "Hardcore", 4, 4}}) {
        _boards[rule.BoardId] = rule;
    }
}

BoardRules BoardRules::Load(const std::filesystem::path& contentDir) {
    BoardRules rules;
    std::ifstream in(contentDir / "boards.json");
    if (!in) return rules;
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("boards") || !doc["boards"].is_array()) throw std::runtime_error("boards.json: needs a \"boards\" list");
    rules._boards.clear();
    for (const auto& item : doc["boards"]) {
        BoardRule rule;
        try {
            rule.BoardId = item.at("boardId").get<std::string>();
            rule.Difficulty = item.at("difficulty").get<std::string>();
            rule.Rows = item.at("rows").get<int>();
            rule.Columns = item.at("columns").get<int>();
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(std::string("boards.json: ") + e.what());
        }
        if (rule.BoardId.empty() || rule.Rows < 1 || rule.Rows > 10 || rule.Columns < 1 || rule.Columns > 10) {
            throw std::runtime_error("boards.json: bad board " + rule.BoardId);
        }
        rules._boards[rule.BoardId] = rule;
    }
    return rules;
}

const BoardRule* BoardRules::Find(const std::string& boardId) const {
    auto it = _boards.find(boardId);
    return it == _boards.end() ? nullptr : &it->second;
}

std::string BoardRules::CheckResult(const BoardRule& board, const GameResult& r) const {
    const int64_t pairs = board.Pairs();
    const int64_t streak = r.MatchStreak;
    if (streak < 1 || streak > pairs) return "matchStreak must be between 1 and the board's pairs";
    // The best streak splits the game into at least ceil(pairs / streak) runs, each run after the first begun by a mismatch.
    const int64_t minRuns = (pairs + streak - 1) / streak;
    if (r.Moves < pairs + minRuns - 1) return "fewer moves than the board needs";
    if (r.MismatchStreak < 0 || r.MismatchStreak > r.Moves - pairs) return "mismatchStreak does not fit the moves";
    const int64_t fixed = board.BaseScore() * pairs + 5 * pairs * (pairs + 1) / 2;
    auto runBonus = [](int64_t length) { return 20 * length * (length - 1) / 2; };
    const int64_t minScore = fixed + runBonus(streak);
    const int64_t maxScore = fixed + (pairs / streak) * runBonus(streak) + runBonus(pairs % streak);
    if (r.Score < minScore || r.Score > maxScore) return "score is not one the board can produce";
    return {};
}

bool IsKnownMode(const std::string& mode) { return mode == "Unlimited" || mode == "Time Limited" || mode == "Relaxed"; }

}  // namespace tilvo::server
