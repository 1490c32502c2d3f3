#include "rules/ResultCheck.h"

#include "rules/Scoring.h"

#include <algorithm>
#include <limits>

namespace tilvo::rules {

namespace {
constexpr std::uint16_t NONE = std::numeric_limits<std::uint16_t>::max();

// A run of this many matches adds its bonus in units of STREAK_FACTOR: 0 + 1 + ... + (length - 1).
std::int64_t BonusSteps(std::int64_t length) { return length * (length - 1) / 2; }
}  // namespace

ResultCheck::ResultCheck(const Board& board) : _board(board) {
    const int pairs = std::max(0, _board.Pairs());
    const auto steps = static_cast<std::size_t>(BonusSteps(pairs));
    // fewest[n][k]: the fewest runs, none longer than the longest allowed so far, that together
    // hold n matches and k bonus steps. Allowing one length more at a time (s = 1, 2, ...) is an
    // unbounded knapsack over run lengths; after step s the games whose longest run is exactly s
    // are one run of s plus runs of at most s holding the other pairs - s matches.
    std::vector<std::vector<std::uint16_t>> fewest(static_cast<std::size_t>(pairs) + 1, std::vector<std::uint16_t>(steps + 1, NONE));
    fewest[0][0] = 0;
    _fewestRuns.assign(static_cast<std::size_t>(pairs), std::vector<std::uint16_t>(steps + 1, 0));
    for (int s = 1; s <= pairs; ++s) {
        const auto run = static_cast<std::size_t>(s);
        const auto bonus = static_cast<std::size_t>(BonusSteps(s));
        for (std::size_t n = run; n <= static_cast<std::size_t>(pairs); ++n) {
            for (std::size_t k = bonus; k <= steps; ++k) {
                const std::uint16_t before = fewest[n - run][k - bonus];
                if (before != NONE && before + 1 < fewest[n][k]) fewest[n][k] = static_cast<std::uint16_t>(before + 1);
            }
        }
        const std::vector<std::uint16_t>& rest = fewest[static_cast<std::size_t>(pairs) - run];
        std::vector<std::uint16_t>& row = _fewestRuns[run - 1];
        for (std::size_t k = 0; k + bonus <= steps; ++k) {
            if (rest[k] != NONE) row[k + bonus] = static_cast<std::uint16_t>(rest[k] + 1);
        }
    }
}

std::string ResultCheck::Check(const Result& r) const {
    const std::int64_t pairs = _board.Pairs();
    const std::int64_t streak = r.MatchStreak;
    if (streak < 1 || streak > pairs) return "matchStreak must be between 1 and the board's pairs";
    // The best streak splits the game into at least ceil(pairs / streak) runs, each run after the first begun by a mismatch.
    const std::int64_t minRuns = (pairs + streak - 1) / streak;
    if (r.Moves < pairs + minRuns - 1) return "fewer moves than the board needs";
    if (r.MismatchStreak < 0 || r.MismatchStreak > r.Moves - pairs) return "mismatchStreak does not fit the moves";
    const std::int64_t base = Scoring::GameBase(_board);
    const std::int64_t minScore = base + Scoring::RunBonus(streak);
    const std::int64_t maxScore = base + (pairs / streak) * Scoring::RunBonus(streak) + Scoring::RunBonus(pairs % streak);
    if (r.Score < minScore || r.Score > maxScore) return "score is not one the board can produce";
    // Within the bounds, only the scores some split into runs gives, and only with a mismatch for each run after the first.
    const std::int64_t bonus = r.Score - base;
    if (bonus % Scoring::STREAK_FACTOR != 0) return "score is not one the board can produce";
    const std::uint16_t runs = _fewestRuns[static_cast<std::size_t>(streak - 1)][static_cast<std::size_t>(bonus / Scoring::STREAK_FACTOR)];
    if (runs == 0) return "score is not one the board can produce";
    if (r.Moves < pairs + runs - 1) return "fewer moves than the score needs";
    return {};
}

}  // namespace tilvo::rules
