/*
 * Checks how game statistics are keyed, merged and printed. The first tests use the plain data
 * types alone; the manager tests run on SaveFixture, which gives each one a new save manager and a
 * fixed clock that SetNow moves. Manager calls return references into the account save, so a test
 * can look at an entry either through the reference or through the save's record.
 */
#include "SaveFixture.h"

#include "engine/core/Log.h"
#include "model/GameStatsData.h"
#include "stats/GameStatsManager.h"

#include <gtest/gtest.h>

namespace tilvo {
namespace {

using engine::LogCapture;
using testing::FixedNow;

// Derives every field from the key, so Entry("k") has board "b-k", mode "m-k" and theme "t-k" and
// a mixed-up field shows.
GameStats Entry(const std::string& key) { return GameStats(key, "b-" + key, "m-" + key, "t-" + key); }

TEST(GameStatsData, AddAppendsDuplicatesGetFindsFirstUpdateKeyAndRemoveTakeFirstOnly) {
    GameStatsData data;
    // Two entries share the key "k" and differ in BestScore, 1 and 2, which tells which of them a
    // call found or changed.
    GameStats first = Entry("k");
    first.BestScore = 1;
    GameStats second = Entry("k");
    second.BestScore = 2;
    data.Add("ignored", first);
    data.Add("k", second);
    data.Add("other", Entry("x"));
    ASSERT_EQ(data.Stats.size(), 3u);
    EXPECT_EQ(data.Get("k")->BestScore, 1);
    EXPECT_EQ(data.Get("ignored"), nullptr);  // the entry's own Key counts, not the argument

    // Only the first match is renamed, so the list now holds "renamed" with 1, "k" with 2, and
    // "x".
    data.UpdateKey("k", "renamed");
    EXPECT_EQ(data.Get("renamed")->BestScore, 1);
    EXPECT_EQ(data.Get("renamed")->BoardId, "b-k");  // only the key changes
    EXPECT_EQ(data.Get("k")->BestScore, 2);          // the second one keeps the old key

    EXPECT_FALSE(data.Remove("absent"));
    EXPECT_EQ(data.Stats.size(), 3u);
    // Removes the entry with score 2, the only "k" left after the rename.
    EXPECT_TRUE(data.Remove("k"));
    EXPECT_FALSE(data.ContainsKey("k"));
    EXPECT_TRUE(data.ContainsKey("renamed"));
    EXPECT_TRUE(data.ContainsKey("x"));
    data.Clear();
    EXPECT_TRUE(data.Stats.empty());
}

TEST(GameStats, NewEntryHasItsStringsAndZeroNumbersAndDumpsItsLines) {
    const GameStats stats("k", "tilvo.board.cube2x2", "Unlimited", "tilvo.theme.food");
    EXPECT_EQ(stats.Key, "k");
    EXPECT_EQ(stats.BestScore + stats.BestAt + stats.GamesStarted + stats.GamesCompleted + stats.GamesAbandoned +
                  stats.LastPlayedAt + stats.BestMoves + stats.BestStreak,
              0);
    EXPECT_EQ(stats.BestTime, 0.0f);

    GameStats played = stats;
    played.BestScore = 1830;
    played.BestTime = 95.5f;
    played.BestAt = 7;
    played.BestMoves = 12;
    played.BestStreak = 4;
    // Completed and started differ, 3 against 9, to show that the "Games Played" line counts
    // completed games.
    played.GamesCompleted = 3;
    played.GamesStarted = 9;
    played.LastPlayedAt = 8;
    LogCapture capture;
    played.Dump();
    const std::vector<std::string> expected{"Board: tilvo.board.cube2x2", "Mode: Unlimited", "Theme: tilvo.theme.food",
                                            "Best Score: 1830", "Best Time: 95.5", "Best At: 7", "Best Move: 12",
                                            "Best Streak: 4", "Games Played: 3", "Last Played At: 8"};
    EXPECT_EQ(capture.Texts(), expected);
}

using GameStatsManagerTest = testing::SaveFixture;

TEST_F(GameStatsManagerTest, NewCombinationIsLoggedOnceAndReturnsTheSameEntry) {
    auto& manager = GameStatsManager::Current();
    LogCapture capture;
    GameStats& first = manager.GetGameStats("tilvo.board.cube2x2", "Unlimited", "tilvo.theme.food");
    // Written through the returned reference, so the second lookup sees the 5 only if it returns
    // the same entry and not a copy.
    first.BestScore = 5;
    const GameStats& again = manager.GetGameStats("tilvo.board.cube2x2", "Unlimited", "tilvo.theme.food");
    EXPECT_EQ(again.BestScore, 5);
    // The key is board, mode and theme joined by underscores.
    EXPECT_EQ(again.Key, "tilvo.board.cube2x2_Unlimited_tilvo.theme.food");
    EXPECT_EQ(capture.Count("HS tilvo.board.cube2x2_Unlimited_tilvo.theme.food not found; adding new... "), 1);
    // The entries live in the account record of the account save.
    EXPECT_EQ(SaveManager::Current().GetRemoteData().User->gameStats->Stats.size(), 1u);
}

TEST_F(GameStatsManagerTest, KeysAreExactAndListsFilterByBoardAndMode) {
    auto& manager = GameStatsManager::Current();
    manager.GetGameStats("b1", "Unlimited", "t1");
    manager.GetGameStats("b1", "Relaxed", "t1");
    manager.GetGameStats("b1", "Unlimited", "t2");
    manager.GetGameStats("b2", "Unlimited", "t1");
    // With two arguments the call lists matches and adds nothing, so four entries remain below.
    // The list keeps the order in which they were added.
    const auto list = manager.GetGameStats("b1", "Unlimited");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ThemeId, "t1");
    EXPECT_EQ(list[1].ThemeId, "t2");
    EXPECT_EQ(SaveManager::Current().GetRemoteData().User->gameStats->Stats.size(), 4u);
    manager.Reset();
    EXPECT_TRUE(SaveManager::Current().GetRemoteData().User->gameStats->Stats.empty());
}

TEST_F(GameStatsManagerTest, CompletedGamesMergeEachBestOnItsOwn) {
    struct Game {
        std::int64_t score;
        float time;
        int moves;
        int streak;
        engine::Ticks at;
        // expected afterwards
        std::int64_t bestScore;
        float bestTime;
        int bestMoves;
        int bestStreak;
        engine::Ticks bestAt;
        std::int64_t completed;
    };
    // Lower is better for time and moves, higher for score and streak. A new entry's zeros count
    // as not yet set, or the first game's 95.5 could never replace a best time of 0. BestAt moves
    // when some best improves: in the second game 80.0 beats 95.5, so it becomes FixedNow + 10
    // although the score is lower.
    const Game games[] = {
        {1830, 95.5f, 12, 12, FixedNow, 1830, 95.5f, 12, 12, FixedNow, 1},
        {1500, 80.0f, 20, 5, FixedNow + 10, 1830, 80.0f, 12, 12, FixedNow + 10, 2},  // only the time improves
        {1830, 80.0f, 12, 12, FixedNow + 20, 1830, 80.0f, 12, 12, FixedNow + 10, 3},  // equal is no new best
        {1900, 99.0f, 30, 1, FixedNow + 30, 1900, 80.0f, 12, 12, FixedNow + 30, 4},
    };
    auto& manager = GameStatsManager::Current();
    for (const Game& game : games) {
        // The manager takes BestAt and LastPlayedAt from the clock, so it has to be set before the
        // call.
        SetNow(game.at);
        const GameStats& stats = manager.OnGameCompleted("b", "Unlimited", "t", game.score, game.time, game.moves, game.streak, false);
        SCOPED_TRACE(game.score);
        EXPECT_EQ(stats.BestScore, game.bestScore);
        EXPECT_EQ(stats.BestTime, game.bestTime);
        EXPECT_EQ(stats.BestMoves, game.bestMoves);
        EXPECT_EQ(stats.BestStreak, game.bestStreak);
        EXPECT_EQ(stats.BestAt, game.bestAt);
        EXPECT_EQ(stats.LastPlayedAt, game.at);
        EXPECT_EQ(stats.GamesCompleted, game.completed);
    }
}

TEST_F(GameStatsManagerTest, RepairSetsOnlyTheBestsAndStartsAndAbandonsCount) {
    auto& manager = GameStatsManager::Current();
    // Writes the four bests without counting a game: both time stamps and the completed count stay
    // at zero.
    const GameStats& repaired = manager.SetHighScores("b", "Unlimited", "t", 1830, 95.5f, 12, 12);
    EXPECT_EQ(repaired.BestScore, 1830);
    EXPECT_EQ(repaired.BestTime, 95.5f);
    EXPECT_EQ(repaired.BestMoves, 12);
    EXPECT_EQ(repaired.BestStreak, 12);
    EXPECT_EQ(repaired.BestAt, 0);
    EXPECT_EQ(repaired.LastPlayedAt, 0);
    EXPECT_EQ(repaired.GamesCompleted, 0);

    SetNow(FixedNow + 5);
    manager.OnGameStarted("b", "Unlimited", "t");
    // One tick later than the start, so the LastPlayedAt checked below can only come from the
    // abandon.
    SetNow(FixedNow + 6);
    const GameStats& stats = manager.OnGameAbandoned("b", "Unlimited", "t");
    EXPECT_EQ(stats.GamesStarted, 1);
    EXPECT_EQ(stats.GamesAbandoned, 1);
    EXPECT_EQ(stats.LastPlayedAt, FixedNow + 6);
    // Neither starting nor abandoning a game touches the time of the best result.
    EXPECT_EQ(stats.BestAt, 0);
}

}  // namespace
}  // namespace tilvo
