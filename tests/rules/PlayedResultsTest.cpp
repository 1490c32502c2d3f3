// The game scores and the server checks by the same rules: every game the match loop can count is
// accepted, and a result a point, a move or a streak away from what some game gives is refused.
#include "app/BoardTemplates.h"
#include "assets/BoardCatalogue.h"
#include "engine/core/Log.h"
#include "game/ScoringSystem.h"
#include "server/BoardRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace tilvo;
using engine::Log;
using engine::LogCapture;
using engine::LogLevel;
using server::BoardRules;
using server::GameResult;

namespace {

// What a finished game submits.
struct Played {
    int score = 0;
    int moves = 0;
    int bestMatchStreak = 0;
    int mismatchStreak = 0;
};

// One game counted as GameManager's match check counts it: every turn is a move; a match raises
// matches and the streak and is scored with the counters as they then stand; a mismatch ends the streak.
Played Play(const BoardSO& board, double mismatchChance, std::mt19937& random) {
    std::bernoulli_distribution mismatch(mismatchChance);
    const int total = board.MatchCount();
    Played game;
    int matches = 0;
    int matchStreak = 0;
    while (matches < total) {
        game.moves += 1;
        if (mismatch(random)) {
            matchStreak = 0;
            game.mismatchStreak += 1;
            continue;
        }
        matches += 1;
        matchStreak += 1;
        game.bestMatchStreak = std::max(game.bestMatchStreak, matchStreak);
        game.mismatchStreak = 0;
        game.score += ScoringSystem::Current().GetMoveScore(board.BoardId, game.moves, matches, total, matchStreak, game.mismatchStreak).TotalScore();
    }
    return game;
}

// Every way a board's pairs can fall into runs (a mismatch before each run but the first), scored
// with the game's own points: for each best streak and score, the fewest runs that give them.
// A search of its own, so it does not share a mistake with the server's.
class RunsOracle {
public:
    explicit RunsOracle(const BoardSO& board) : _pairs(board.MatchCount()) {
        ScoringSystem& scoring = ScoringSystem::Current();
        // A match's points are its pair's part (streak 1) plus the streak bonus; a run's bonus is
        // the sum of its matches' bonuses, whichever pair they found.
        for (int k = 1; k <= _pairs; ++k) _base += scoring.GetMoveScore(board.BoardId, k, k, _pairs, 1, 0).TotalScore();
        const int single = scoring.GetMoveScore(board.BoardId, 1, 1, _pairs, 1, 0).TotalScore();
        _runBonus.assign(static_cast<size_t>(_pairs) + 1, 0);
        for (int length = 2; length <= _pairs; ++length) {
            _runBonus[length] = _runBonus[length - 1] + scoring.GetMoveScore(board.BoardId, 1, 1, _pairs, length, 0).TotalScore() - single;
        }
        Split(_pairs, _pairs, 0, 0, 0);
    }

    int Base() const { return _base; }  // the score of a game whose every run is a single match
    int Pairs() const { return _pairs; }
    int MaxBonus() const { return _runBonus[_pairs]; }
    // The fewest moves a game with this best streak and score takes; 0 when no game has them.
    int FewestMoves(int streak, int score) const {
        auto it = _fewestRuns.find({streak, score});
        return it == _fewestRuns.end() ? 0 : _pairs + it->second - 1;
    }

private:
    // The runs still to place hold `left` matches, none longer than `longest` (runs in falling length).
    void Split(int left, int longest, int best, int bonus, int runs) {
        if (left == 0) {
            auto [it, added] = _fewestRuns.try_emplace({best, _base + bonus}, runs);
            if (!added) it->second = std::min(it->second, runs);
            return;
        }
        for (int length = std::min(left, longest); length >= 1; --length) {
            Split(left - length, length, std::max(best, length), bonus + _runBonus[length], runs + 1);
        }
    }

    int _pairs;
    int _base = 0;
    std::vector<int> _runBonus;
    std::map<std::pair<int, int>, int> _fewestRuns;
};

class PlayedResults : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderrEnabled(false);  // every scored match logs two lines
        ScoringSystem::Current().boards = catalogue;
    }
    void TearDown() override { ScoringSystem::Current().boards = nullptr; }

    const std::shared_ptr<const BoardCatalogue> catalogue = std::make_shared<const BoardCatalogue>(GameBoards());
    const BoardRules server;
};

std::string Describe(const BoardSO& board, const GameResult& r) {
    return board.BoardId + " score " + std::to_string(r.Score) + " moves " + std::to_string(r.Moves) + " streak " +
           std::to_string(r.MatchStreak) + " mismatches " + std::to_string(r.MismatchStreak);
}

}  // namespace

TEST_F(PlayedResults, EveryGameIsAcceptedAndEveryNearMissRefused) {
    constexpr int GAMES_PER_BOARD = 300;
    constexpr double MISMATCH_CHANCES[] = {0.0, 0.05, 0.2, 0.5, 0.8, 0.95};
    ASSERT_EQ(catalogue->Boards().size(), 4u);
    LogCapture log;
    std::mt19937 random(20240611);
    for (const auto& board : catalogue->Boards()) {
        const server::BoardRule* rule = server.Find(board->BoardId);
        ASSERT_NE(rule, nullptr) << board->BoardId;
        EXPECT_EQ(rule->Pairs(), board->MatchCount()) << board->BoardId;
        EXPECT_EQ(rule->Difficulty, board->Difficulty) << board->BoardId;
        const RunsOracle oracle(*board);
        for (int game = 0; game < GAMES_PER_BOARD; ++game) {
            const double chance = MISMATCH_CHANCES[game % std::size(MISMATCH_CHANCES)];
            const Played played = Play(*board, chance, random);
            const GameResult result{played.score, played.moves, played.bestMatchStreak, played.mismatchStreak};
            const int fewestMoves = oracle.FewestMoves(played.bestMatchStreak, played.score);
            ASSERT_GT(fewestMoves, 0) << Describe(*board, result);  // the game's points are the runs' points
            ASSERT_LE(fewestMoves, played.moves) << Describe(*board, result);
            EXPECT_EQ(server.CheckResult(*rule, result), "") << Describe(*board, result);

            GameResult fewest = result;
            fewest.Moves = fewestMoves;
            EXPECT_EQ(server.CheckResult(*rule, fewest), "") << Describe(*board, fewest);
            const auto refused = [&](GameResult changed) {
                EXPECT_NE(server.CheckResult(*rule, changed), "") << Describe(*board, changed);
            };
            refused({result.Score + 1, result.Moves, result.MatchStreak, result.MismatchStreak});
            refused({result.Score - 1, result.Moves, result.MatchStreak, result.MismatchStreak});
            refused({result.Score, fewestMoves - 1, result.MatchStreak, result.MismatchStreak});
            refused({result.Score, result.Moves, board->MatchCount() + 1, result.MismatchStreak});
        }
    }
    for (const auto& line : log.Lines()) EXPECT_NE(line.Level, LogLevel::Warning) << line.Text;
}

// Random games reach few of the scores a long board allows; this walks all of them.
TEST_F(PlayedResults, TheServerAcceptsExactlyTheScoresAndMovesSomeGameGives) {
    for (const auto& board : catalogue->Boards()) {
        const server::BoardRule* rule = server.Find(board->BoardId);
        ASSERT_NE(rule, nullptr) << board->BoardId;
        const RunsOracle oracle(*board);
        std::vector<std::string> wrong;
        for (int streak = 1; streak <= oracle.Pairs(); ++streak) {
            for (int score = oracle.Base() - 1; score <= oracle.Base() + oracle.MaxBonus() + 1; ++score) {
                const int fewestMoves = oracle.FewestMoves(streak, score);
                const auto expect = [&](int moves, bool possible) {
                    const GameResult result{score, moves, streak, 0};
                    if (server.CheckResult(*rule, result).empty() != possible && wrong.size() < 20) {
                        wrong.push_back(Describe(*board, result) + (possible ? " refused" : " accepted"));
                    }
                };
                if (fewestMoves > 0) {
                    expect(fewestMoves, true);
                    expect(fewestMoves - 1, false);
                } else {
                    expect(2 * oracle.Pairs(), false);  // more mismatches than any split needs
                }
            }
        }
        EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    }
}
